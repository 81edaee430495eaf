#pragma once
// PHP as the judge of a written file, from C++ tests: php -l, then phpjudge.php's values.
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <optional>

// The php program, or empty where it is not installed (the tests then skip with a message).
inline QString PhpProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("php"));
}

// What PHP holds after including file (tests/support/phpjudge.php: each constant, variable and
// returned leaf, a UTF-8 text as a JSON string, other bytes as {"base64": ...}), once php -l took
// it; nothing when PHP refuses it, with what it said in *said.
inline std::optional<QJsonObject> JudgeWithPhp(const QString& file, QByteArray* said)
{
    const auto run = [&](const QStringList& args) -> std::optional<QByteArray> {
        QProcess php;
        php.start(PhpProgram(), args);
        php.waitForFinished(30000);
        const QByteArray out = php.readAllStandardOutput();
        *said = out + php.readAllStandardError();
        if (php.exitStatus() != QProcess::NormalExit || php.exitCode() != 0)
            return std::nullopt;
        return out;
    };
    if (!run({QStringLiteral("-l"), file}))
        return std::nullopt;
    const auto out = run({QStringLiteral(QUILLMAR_TEST_DATA "/../support/phpjudge.php"), file});
    if (!out)
        return std::nullopt;
    return QJsonDocument::fromJson(*out).object();
}
