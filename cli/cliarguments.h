#pragma once
// What every quillmar-cli subcommand shares: its arguments split, its wrong usage, its checked
// writes, the streams an output name stands for.
#include "errors.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>
#include <algorithm>
#include <optional>
#include <utility>

// A command line the program cannot run: the message says why, or the usage is shown when the
// message is empty.
struct UsageError
{
    QByteArray message;
};

// Splits arguments into positional ones and "--name value" options; after "--" every argument
// is positional, so that a pattern or a name may begin with a dash.
struct Arguments
{
    QList<QByteArray> positional;
    QList<std::pair<QByteArray, QByteArray>> options;

    Arguments(const QList<QByteArray>& args, const QList<QByteArray>& valued,
              const QList<QByteArray>& flags)
    {
        bool optionsEnded = false;
        for (qsizetype i = 0; i < args.size(); ++i) {
            const QByteArray& a = args[i];
            if (optionsEnded) {
                positional.append(a);
            } else if (a == "--") {
                optionsEnded = true;
            } else if (valued.contains(a)) {
                if (i + 1 >= args.size())
                    throw UsageError{};
                options.append({a, args[++i]});
            } else if (flags.contains(a)) {
                options.append({a, QByteArray()});
            } else if (a.startsWith("--") || (a.startsWith('-') && a.size() > 1)) {
                throw UsageError{};
            } else {
                positional.append(a);
            }
        }
    }
    std::optional<QByteArray> option(const QByteArray& name) const
    {
        std::optional<QByteArray> v;
        for (const auto& [n, value] : options)
            if (n == name)
                v = value;
        return v;
    }
    qsizetype count(const QByteArray& name) const
    {
        return std::count_if(options.begin(), options.end(),
                             [&name](const auto& o) { return o.first == name; });
    }
};

// Every write to the output is checked: a full disk or a closed pipe must not end in success.
inline void Write(QIODevice& out, QByteArrayView bytes)
{
    if (out.write(bytes.data(), bytes.size()) != bytes.size())
        throw Exception(QStringLiteral("Cannot write the output: %1").arg(out.errorString()));
}

// The stream an output name stands for: "-" and the names the system gives the program's own
// standard output and error. Opened as files they would be whatever the shell connected them
// to, replaced from its start (a log the output is appended to) or refused (a pipe).
inline QIODevice* StreamNamed(const QByteArray& name, QIODevice& out, QIODevice& err)
{
    if (name == "-" || name == "/dev/stdout" || name == "/dev/fd/1" || name == "/proc/self/fd/1")
        return &out;
    if (name == "/dev/stderr" || name == "/dev/fd/2" || name == "/proc/self/fd/2")
        return &err;
    return nullptr;
}
