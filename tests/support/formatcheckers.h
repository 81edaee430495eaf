#pragma once
// Other programs as the judges of the exchange files written: gettext's msgfmt -c for PO and
// libxml2's xmllint for XLIFF (tools/dev.sh installs both). Where a tool is missing a test skips,
// and fails under CI=true, where every tool must be installed.
#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTest>

inline QString ToolPath(const char* name)
{
    return QStandardPaths::findExecutable(QString::fromLatin1(name));
}

#define QUILLMAR_NEED_TOOL(name)                                                                   \
    do {                                                                                           \
        const QByteArray tool(name);                                                               \
        if (ToolPath(tool.constData()).isEmpty()) {                                                \
            if (qgetenv("CI") == "true")                                                           \
                QFAIL((tool + " is missing (required when CI=true)").constData());                 \
            QSKIP((tool + " is missing").constData());                                             \
        }                                                                                          \
    } while (false)

// What a tool says of input given on its standard input, or nothing when it takes the input
// without a word.
inline QByteArray ToolComplaint(const char* name, const QStringList& args, const QByteArray& input)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(ToolPath(name), args);
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(60000))
        return QByteArray(name) + " did not finish";
    const QByteArray said = p.readAll();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || !said.isEmpty())
        return said.isEmpty() ? QByteArray(name) + " failed" : said;
    return {};
}

// msgfmt -c: the syntax, the header and the line ends of every entry checked.
inline QByteArray MsgfmtComplaint(const QByteArray& po)
{
    return ToolComplaint("msgfmt",
                         {QStringLiteral("-c"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                          QStringLiteral("-")},
                         po);
}

// xmllint --noout: a well-formed XML document. (Debian packages no XLIFF 1.2 schema to check it
// against.)
inline QByteArray XmllintComplaint(const QByteArray& xml)
{
    return ToolComplaint("xmllint", {QStringLiteral("--noout"), QStringLiteral("-")}, xml);
}
