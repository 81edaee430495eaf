#pragma once
#include <QByteArray>
#include <QList>

class QIODevice;

/// Runs "quillmar-cli tm ..." (args without "tm"): import, export and stats of the translation
/// memory in the phrase database (PhraseDatabase::DefaultPath(): $QUILLMAR_DATABASE, else the
/// application's data folder). Returns 0 done, 1 failure (the message on err), 2 wrong usage.
int RunTmCommand(const QList<QByteArray>& args, QIODevice& out, QIODevice& err);
