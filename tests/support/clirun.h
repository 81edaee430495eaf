#pragma once
// quillmar-cli run in-process, its exit status and what it wrote to each stream.
#include "cli.h"

#include <QBuffer>
#include <QByteArray>
#include <QList>

struct Run
{
    int status;
    QByteArray out;
    QByteArray err;
};

inline Run Cli(const QList<QByteArray>& args)
{
    QBuffer out, err;
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);
    const int status = RunCli(args, out, err);
    return {status, out.data(), err.data()};
}
