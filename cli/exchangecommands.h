#pragma once
#include <QByteArray>
#include <QList>

class QIODevice;

/// Runs "quillmar-cli export TEMPLATE TRANSLATION -o FILE ..." (args without "export"): the pair
/// as a PO or XLIFF file for other translation tools. Throws UsageError and Exception, as the
/// other subcommands do, for RunCli to report.
int RunExport(const QList<QByteArray>& args, QIODevice& out, QIODevice& err);

/// Runs "quillmar-cli import TEMPLATE TRANSLATION FILE ..." (args without "import"): the
/// translations and states of a PO or XLIFF file back into the translation file, written as
/// merge writes it, or left untouched when no translation changed. Returns 0, or 1 when a unit
/// was refused (the others are imported); throws as RunExport.
int RunImport(const QList<QByteArray>& args, QIODevice& out, QIODevice& err);
