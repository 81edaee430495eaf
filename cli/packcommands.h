#pragma once
#include <QByteArray>
#include <QList>

class QIODevice;

/// Whether a command line asks stats, check or merge of a whole language pack (--pack DIR
/// among its options) rather than of one pair.
bool IsPackCommand(const QByteArray& command, const QList<QByteArray>& args);

/// Runs "quillmar-cli stats|check|merge --pack DIR --lang LANG ..." (args without the command):
/// the command over every template found under DIR (languagepack.h) and its translation into
/// LANG. Returns stats' and merge's 0 done or 1 a file failed, check's 0, 1 or 2 as check of a
/// pair does; throws UsageError and Exception, as the other subcommands do, for RunCli to report.
int RunPackCommand(const QByteArray& command, const QList<QByteArray>& args, QIODevice& out,
                   QIODevice& err);
