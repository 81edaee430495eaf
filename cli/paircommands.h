#pragma once
// What stats, check and merge of one pair share with the same commands over a whole language
// pack (packcommands.h): the options they read, a translation's check report and how it is
// written, and what a merge refuses to write over.
#include "cliarguments.h"
#include "fileio.h"
#include "phrasechecks.h"
#include "phrasedocument.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <array>
#include <optional>
#include <vector>

class QIODevice;

/// Whether --format asks for JSON; text is the default. Throws UsageError for another format.
bool JsonFormat(const Arguments& a);

/// The checks --skip leaves on; each value names one check or several, separated by commas.
PhraseCheckSet EnabledChecks(const Arguments& a);

/// One problem of a phrase, and where the reader finds the phrase.
struct FoundProblem
{
    int phrase = 0;
    int line = 0; ///< from 1
    PhraseProblem problem;
};

/// The problems of one translation file, checked against the template's bytes.
struct FileReport
{
    QByteArray file; ///< the name the report gives the file
    QString error;   ///< why the file could not be read; then nothing else is set
    QByteArray encoding;
    PhraseStatistics stats;
    std::vector<FoundProblem> problems;
    std::vector<QString> keys; ///< for JSON, per problem, the phrase's key as text
    std::array<int, PhraseCheckCount> counts{};
    int errors = 0;
};

/// Checks the translation file names against templateData, the bytes of the template
/// templateArg names; keys fills FileReport::keys. A file that cannot be read is reported, not
/// thrown.
FileReport CheckFile(const QByteArray& templateArg, const QByteArray& templateData,
                     const QByteArray& file, PhraseCheckSet enabled, bool keys, QIODevice& err);
/// The report's problems, a line each: FILE:LINE: SEVERITY: [NAME] message.
void WriteProblemLines(const FileReport& r, QIODevice& out);
/// The report's summary line for stderr.
QByteArray SummaryLine(const FileReport& r);
/// The report as check --format json writes one file.
QJsonObject JsonReport(const FileReport& r, PhraseCheckSet enabled);

/// The translation a merge reads: its bytes, its stamp when read, where a NUL cut it short, and
/// the encoding detected for it and its template.
struct MergedTranslation
{
    QByteArray arg; ///< the name warnings give it
    QByteArray data;
    FileStamp stamp;
    std::optional<NulCut> cut;
    QByteArray encoding;
};

/// Sets doc's layout as --layout and --keep-layout ask; throws UsageError for another layout.
void SetLayoutOption(PhraseDocument& doc, const Arguments& a);
/// What writing the merge to outputArg would lose that no one was asked about, a line each,
/// ending with the line that says nothing was written; empty when nothing would be lost.
QList<QByteArray> LossesAt(const QByteArray& outputArg, const PhraseDocument& doc,
                           const QByteArray& templateArg, const MergedTranslation& translation);
/// Names on err each phrase whose translation holds PHP code its original lacks.
void WarnOfCode(const PhraseDocument& doc, const MergedTranslation& translation, QIODevice& err);
