/*
 * Qt Test cases for a PhraseDocument that reads a PHP-style template, merges translation files
 * into its phrases, takes typed edits, and writes the translation file back. Each slot builds its
 * input as bytes, usually with Lines, and loads it with LoadTemplateData or LoadTemplate. Most
 * slots then merge a translation with MergeTranslationData or LoadTranslation, the latter reading
 * a file that WriteFixture puts in a QTemporaryDir. They check the getters, the signals caught by
 * QSignalSpy, Statistics and the bytes from BuildTranslationFile. Every slot loads a template
 * before it merges or edits, because phrase indexes name the template's phrases first and any
 * obsolete ones after them.
 */
#include "../support/fixture.h"
#include "errors.h"
#include "phrasedocument.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Appends eol after every line, the last one included, so Lines({"a", "b"}) gives "a\r\nb\r\n" and
// an empty list gives an empty array. The default is CRLF; rows that compare against LF templates
// pass "\n".
QByteArray Lines(std::initializer_list<const char*> lines, const char* eol = "\r\n")
{
    QByteArray out;
    for (const char* l : lines)
        out += QByteArray(l) + eol;
    return out;
}

// Checks the invariants every loaded document keeps.
void CheckInvariants(const PhraseDocument& doc)
{
    // Template phrases come in the order of their statements, several may share a line; the
    // obsolete ones follow them. No key is there twice.
    QSet<QByteArray> keys;
    // Obsolete phrases sit after the template's, so this is the first obsolete index. For example,
    // 4 phrases with 1 obsolete give 3, and index 3 must then be obsolete.
    const int templatePhrases = doc.PhraseCount() - doc.Statistics().obsolete;
    // Collects each distinct template line that carries a phrase, to be matched at the end against
    // the lines that have a tag.
    QSet<int> lines;
    for (int i = 0; i < doc.PhraseCount(); ++i) {
        // Keys are QByteArray, so the comparison is byte for byte and case-sensitive: "_A" and
        // "_a" may both be present.
        QVERIFY(!keys.contains(doc.PhraseKey(i)));
        keys.insert(doc.PhraseKey(i));
        // Both directions are checked: an obsolete state before templatePhrases fails, and so does
        // a non-obsolete one at or after it.
        QCOMPARE(doc.PhraseState(i) == TranslationState::tsObsolete, i >= templatePhrases);
        if (i >= templatePhrases)
            continue;
        // PhraseKeyTag gives the template line of a phrase, and TemplateLineTag maps that line
        // back to a phrase index. The check requires that index to be on the same line and no
        // later than i, so two statements on one line resolve to the same line.
        const int first = doc.TemplateLineTag(doc.PhraseKeyTag(i));
        QVERIFY(first >= 0 && first <= i);
        QCOMPARE(doc.PhraseKeyTag(first), doc.PhraseKeyTag(i));
        // Line tags never decrease, so the template's phrases come in the order of their lines.
        if (i > 0)
            QVERIFY(doc.PhraseKeyTag(i) >= doc.PhraseKeyTag(i - 1));
        lines.insert(doc.PhraseKeyTag(i));
    }
    // Untagged lines hold -1, so this counts only lines that carry a phrase. Equality with the set
    // size means no phrase-less line is tagged and no phrase line was missed.
    int tagged = 0;
    for (int l = 0; l < doc.TemplateLineCount(); ++l)
        tagged += doc.TemplateLineTag(l) >= 0;
    QCOMPARE(tagged, lines.size());
}

} // namespace

// Each private slot is one test case. A slot whose name ends in _data supplies the rows for the
// slot of the same name without the suffix, which QTest then runs once per row.
class TestPhraseDocument : public QObject
{
    Q_OBJECT
private slots:
    void loadTemplate();
    void loadEmptyAndPhraseless_data();
    void loadEmptyAndPhraseless();
    void displayMode_data();
    void displayMode();
    void loadMissingFileLeavesDocumentEmpty();
    void merge_data();
    void merge();
    void mergeFailureKeepsChosenName();
    void manyMergesAndEdits();
    void statusTextFollowsCountsOncePerTurn();
    void lineLongerThanSixteenMegabytes();
    void arrayEntryKeys_data();
    void arrayEntryKeys();
    void translationChangesPlace_data();
    void translationChangesPlace();
    void keptTextsOutliveTheDocument_data();
    void keptTextsOutliveTheDocument();
    void borrowedTextsMatchTheGetters();
    void write_data();
    void write();
    void keepLayout();
    void saveClearsModifiedAndTracksName();
    void commitAndRestore();
    void countsFollowEveryChange_data();
    void countsFollowEveryChange();
    void clearKeepsShowOriginal();
    void repeatedKeysAsPhpKeepsThem();
    void removedObsoleteLeaveEveryLayout();
};

void TestPhraseDocument::loadTemplate()
{
    PhraseDocument doc;
    // The spy is made before loading so it catches the single TemplateLoaded emitted by
    // LoadTemplateData.
    QSignalSpy loaded(&doc, &PhraseDocument::TemplateLoaded);
    doc.LoadTemplateData(Lines({
        "<?php",                                     // 0
        "define(\"_A\",\"Alpha\");",                 // 1
        "case \"Save\": $tmp = \"Save\"; break;",    // 2
        "case \"save\": $tmp = \"save it\"; break;", // 3  differs only in case: own phrase
        "",                                          // 4
        "define(\"_A\",\"Again\");",                 // 5  duplicate: stays a plain line
        "case _X:",                                  // 6  a constant, not a text: code
        "case _Y:",                                  // 7
    }));
    QCOMPARE(loaded.count(), 1);
    // Blank and untagged lines count too: the eight strings become eight CRLF-ended lines,
    // numbered 0 to 7.
    QCOMPARE(doc.TemplateLineCount(), 8);
    QCOMPARE(doc.PhraseCount(), 3);
    QCOMPARE(doc.PhraseKey(0), QByteArray("_A"));
    QCOMPARE(doc.PhraseOriginal(0), QByteArray("Alpha"));
    QCOMPARE(doc.PhraseKeyTag(0), 1);
    QCOMPARE(doc.PhraseKey(2), QByteArray("save"));
    QCOMPARE(doc.TemplateLineTag(5), -1);
    QCOMPARE(doc.TemplateLineTag(6), -1);
    QCOMPARE(doc.TemplateLineTag(7), -1);
    // Before any translation is merged, every phrase is missing, and its translation reads as the
    // template's original text.
    for (int i = 0; i < doc.PhraseCount(); ++i) {
        QCOMPARE(doc.PhraseState(i), TranslationState::tsMissing);
        QCOMPARE(doc.PhraseTranslation(i), doc.PhraseOriginal(i));
    }
    // The lookup is exact: "save" finds phrase 2, while "SAVE" matches neither "Save" nor "save".
    QCOMPARE(doc.FindKey("save"), std::optional<int>(2));
    QCOMPARE(doc.FindKey("SAVE"), std::nullopt);
    QVERIFY(doc.IsDocumentLoaded());
    // Loading a template alone does not mark the document modified.
    QVERIFY(!doc.Modified());
    CheckInvariants(doc);
}

// Each row gives raw template bytes, whether they count as a loaded document, how many template
// lines they produce, and what BuildTranslationFile must return.
void TestPhraseDocument::loadEmptyAndPhraseless_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QByteArray>("written");
    // The explicit length of 17 keeps the leading NUL. The const char* constructor would stop at
    // the NUL and give an empty array.
    const QByteArray nulFirst("\0define(\"A\",\"B\");", 17);
    const QByteArray noPhrase = Lines({"<?php", "// nothing", "?>"});
    QTest::newRow("empty file") << QByteArray() << false << 0 << QByteArray();
    // Bytes after a NUL are no text to read, but they are the template's: kept as they are.
    QTest::newRow("NUL first") << nulFirst << false << 0 << nulFirst;
    // Three lines without a phrase still count as loaded and are written back unchanged.
    QTest::newRow("no phrase line") << noPhrase << true << 3 << noPhrase;
}

void TestPhraseDocument::loadEmptyAndPhraseless()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, loaded);
    QFETCH(int, lines);
    PhraseDocument doc;
    // Setting ShowOriginal before the load shows that loading chooses the mode itself. The check
    // below expects false whenever no phrase was read.
    doc.SetShowOriginal(true);
    doc.LoadTemplateData(data);
    QCOMPARE(doc.IsDocumentLoaded(), loaded);
    QCOMPARE(doc.TemplateLineCount(), lines);
    QCOMPARE(doc.PhraseCount(), 0);
    QVERIFY(!doc.ShowOriginal());
    QFETCH(QByteArray, written);
    // Even when the document is not loaded, the template bytes it was given are returned as they
    // are.
    QCOMPARE(doc.BuildTranslationFile(), written);
}

// The rows show the rule: the line shape with the most lines picks the mode. Define lines pick
// true; case and bracket lines pick false. On a tie, case beats define and define beats bracket.
// Case lines that use strtolower are not counted, and repeated define keys are.
void TestPhraseDocument::displayMode_data()
{
    QTest::addColumn<int>("cases");
    QTest::addColumn<int>("defines");
    QTest::addColumn<int>("brackets");
    QTest::addColumn<int>("strtolowers");
    QTest::addColumn<bool>("showOriginal");
    QTest::newRow("case wins tie with define") << 3 << 3 << 0 << 0 << false;
    QTest::newRow("define wins tie with bracket") << 2 << 3 << 3 << 0 << true;
    QTest::newRow("bracket beats define") << 0 << 1 << 2 << 0 << false;
    QTest::newRow("one bracket") << 0 << 0 << 1 << 0 << false;
    QTest::newRow("strtolower not counted") << 0 << 1 << 0 << 10 << true;
    QTest::newRow("duplicates count too") << 1 << 2 << 0 << 0 << true;
}

void TestPhraseDocument::displayMode()
{
    QFETCH(int, cases);
    QFETCH(int, defines);
    QFETCH(int, brackets);
    QFETCH(int, strtolowers);
    QFETCH(bool, showOriginal);
    // Lines end in LF. Case and bracket keys are numbered so they stay distinct, while the define
    // lines all repeat _D.
    QByteArray data;
    // Every define line uses the same key, so the counts include duplicates.
    for (int i = 0; i < cases; ++i)
        data += "case \"c" + QByteArray::number(i) + "\": $tmp = \"x\"; break;\n";
    for (int i = 0; i < defines; ++i)
        data += "define(\"_D\",\"x\");\n";
    for (int i = 0; i < brackets; ++i)
        data += "[[b" + QByteArray::number(i) + "]] = [[x]]\n";
    for (int i = 0; i < strtolowers; ++i)
        data += "case strtolower(\"s" + QByteArray::number(i) + "\"): $tmp = \"x\"; break;\n";
    PhraseDocument doc;
    // Starting from the opposite value means the comparison can only pass if the load set the
    // mode.
    doc.SetShowOriginal(!showOriginal);
    doc.LoadTemplateData(data);
    QCOMPARE(doc.ShowOriginal(), showOriginal);
}

// Two failing paths are loaded into the same document. The first is a file that was never created,
// the second is the temporary folder itself. Each must throw EFOpenError with its own message and
// leave nothing loaded.
void TestPhraseDocument::loadMissingFileLeavesDocumentEmpty()
{
    // QTemporaryDir creates its folder, so dir.path() exists as a directory while missing.php does
    // not.
    QTemporaryDir dir;
    PhraseDocument doc;
    const std::pair<QString, QString> cases[] = {
        {dir.filePath("missing.php"), "Cannot open file " + dir.filePath("missing.php")},
        {dir.path(), "Cannot open file " + dir.path() + ": it is a folder"}};
    for (const auto& [path, message] : cases) {
        try {
            doc.LoadTemplate(path);
            // Reached only if LoadTemplate returns without throwing.
            QFAIL("no error");
        } catch (const EFOpenError& e) {
            QCOMPARE(e.Message(), message);
        }
        QVERIFY(!doc.IsDocumentLoaded());
    }
}

// The states digits are TranslationState values: 0 missing, 1 untranslated, 2 translated, 3
// obsolete. The status counts only the template's three phrases, even when obsolete ones are
// listed after them.
void TestPhraseDocument::merge_data()
{
    QTest::addColumn<QByteArray>("translation");
    QTest::addColumn<QByteArray>("texts");  // translations joined by '|'
    QTest::addColumn<QByteArray>("states"); // one digit per phrase
    QTest::addColumn<QString>("status");

    const QByteArray all = Lines(
        {"define(\"_A\",\"Hello\");", "define(\"_B\",\"World\");", "define(\"_C\",\"Bye\");"});
    // A merged text equal to the template's original counts as untranslated, so all three phrases
    // are 1.
    QTest::newRow("identical") << all << QByteArray("Hello|World|Bye") << QByteArray("111")
                               << "Phrases: 3, Untranslated: 3, Missing: 0";
    QTest::newRow("empty") << QByteArray() << QByteArray("Hello|World|Bye") << QByteArray("000")
                           << "Phrases: 3, Untranslated: 0, Missing: 3";
    // "hello" differs from "Hello" in one letter's case, which is enough to count as translated.
    // _B and _C stay missing.
    QTest::newRow("case differs in text")
        << Lines({"define(\"_A\",\"hello\");"}) << QByteArray("hello|World|Bye")
        << QByteArray("200") << "Phrases: 3, Untranslated: 0, Missing: 2";
    // A key the template lacks is kept as an obsolete phrase, after the template's phrases.
    QTest::newRow("case differs in key")
        << Lines({"define(\"_a\",\"Salut\");"}) << QByteArray("Hello|World|Bye|Salut")
        << QByteArray("0003") << "Phrases: 3, Untranslated: 0, Missing: 3";
    QTest::newRow("unknown key kept as obsolete")
        << Lines({"define(\"_Z\",\"Zed\");"}) << QByteArray("Hello|World|Bye|Zed")
        << QByteArray("0003") << "Phrases: 3, Untranslated: 0, Missing: 3";
    // As in PHP, the first line that carries a key defines it; later copies are dead code.
    QTest::newRow("repeat equal") << Lines({"define(\"_A\",\"Bonjour\");",
                                            "define(\"_A\",\"Bonjour\");"})
                                  << QByteArray("Bonjour|World|Bye") << QByteArray("200")
                                  << "Phrases: 3, Untranslated: 0, Missing: 2";
    QTest::newRow("repeat different")
        << Lines({"define(\"_A\",\"Bonjour\");", "define(\"_A\",\"Salut\");"})
        << QByteArray("Bonjour|World|Bye") << QByteArray("200")
        << "Phrases: 3, Untranslated: 0, Missing: 2";
    QTest::newRow("dead English copy after the translation")
        << Lines({"define(\"_A\",\"Bonjour\");", "define(\"_A\",\"Hello\");"})
        << QByteArray("Bonjour|World|Bye") << QByteArray("200")
        << "Phrases: 3, Untranslated: 0, Missing: 2";
    // The uppercase DEFINE, a define guarded by defined(), single quotes and spaces around the
    // arguments are all read. _C's 'Bye' equals the original, so it is untranslated.
    QTest::newRow("other spellings")
        << Lines({"DEFINE('_A', 'Salut');", "if (!defined('_B')) define('_B','Monde');",
                  "define ( \"_C\" , 'Bye' ) ;"})
        << QByteArray("Salut|Monde|Bye") << QByteArray("221")
        << "Phrases: 3, Untranslated: 1, Missing: 0";
    // A value in any shape is the translation's: its code parts between their markers.
    QTest::newRow("an expression is taken")
        << Lines({"define(\"_A\", _X . \"y\");"}) << QByteArray("\x0e_X\x0fy|World|Bye")
        << QByteArray("200") << "Phrases: 3, Untranslated: 0, Missing: 2";
    // The key of a case line or a bracket line meets the template's define keys. _B becomes
    // translated, _C's Bye equals the original and is untranslated, and _A is not given, so it
    // stays missing.
    QTest::newRow("other shapes") << Lines({"case \"_B\": $tmp = \"Monde\"; break;",
                                            "[[_C]] = [[Bye]]"})
                                  << QByteArray("Hello|Monde|Bye") << QByteArray("021")
                                  << "Phrases: 3, Untranslated: 1, Missing: 1";
    // Neither key is in the template, so both become obsolete and are appended after _A, _B and _C
    // in the order they were read.
    QTest::newRow("template of another application")
        << Lines({"[[Welcome]] = [[Welcome]]", "case \"Login\": $tmp = \"Login\"; break;"})
        << QByteArray("Hello|World|Bye|Welcome|Login") << QByteArray("00033")
        << "Phrases: 3, Untranslated: 0, Missing: 3";
    // The translation is stored unescaped: the backslash-quote pairs in the file become plain
    // quotes.
    QTest::newRow("escaped quote")
        << Lines({"define(\"_A\",\"Say \\\"hi\\\"\");"}) << QByteArray("Say \"hi\"|World|Bye")
        << QByteArray("200") << "Phrases: 3, Untranslated: 0, Missing: 2";
    const QByteArray longText(70000, 'x'); // longer than a text referred to in place may be
    QTest::newRow("long text") << "define(\"_B\",\"" + longText + "\");\r\n"
                               << "Hello|" + longText + "|Bye" << QByteArray("020")
                               << "Phrases: 3, Untranslated: 0, Missing: 2";
    // A lone CR separates lines, and the last statement is read even though no line end follows
    // it.
    QTest::newRow("CR only endings")
        << QByteArray("define(\"_A\",\"X\");\rdefine(\"_B\",\"Y\");") << QByteArray("X|Y|Bye")
        << QByteArray("220") << "Phrases: 3, Untranslated: 0, Missing: 1";
}

// Loads the three-define template, merges the row's file, and compares each phrase's translation
// and state, obsolete phrases included, with the row.
void TestPhraseDocument::merge()
{
    QFETCH(QByteArray, translation);
    QFETCH(QByteArray, texts);
    QFETCH(QByteArray, states);
    QFETCH(QString, status);
    QTemporaryDir dir;
    PhraseDocument doc;
    doc.LoadTemplateData(Lines(
        {"define(\"_A\",\"Hello\");", "define(\"_B\",\"World\");", "define(\"_C\",\"Bye\");"}));
    // The spies are made after the template load, so they count only what the merge emits: exactly
    // one of each.
    QSignalSpy merged(&doc, &PhraseDocument::TranslationsMerged);
    QSignalSpy statusSpy(&doc, &PhraseDocument::StatusTextChanged);
    doc.LoadTranslation(WriteFixture(dir, "t.php", translation));
    QCOMPARE(merged.count(), 1);
    const QList<QByteArray> want = texts.split('|');
    for (int i = 0; i < doc.PhraseCount(); ++i) {
        QCOMPARE(doc.PhraseTranslation(i), want.at(i));
        // Subtracting '0' turns the row's digit character into the number compared with the state.
        QCOMPARE(int(doc.PhraseState(i)), states.at(i) - '0');
    }
    QCOMPARE(doc.StatusText(), status);
    QCOMPARE(statusSpy.count(), 1);
    // Merging a translation file does not mark the document modified; only edits do.
    QVERIFY(!doc.Modified());
    CheckInvariants(doc);
}

// The merge's summary follows later edits, but formats once per event-loop turn however many
// phrases changed in it; a document without a merged translation shows none.
void TestPhraseDocument::statusTextFollowsCountsOncePerTurn()
{
    const QByteArray templ = Lines(
        {"define(\"_A\",\"Hello\");", "define(\"_B\",\"World\");", "define(\"_C\",\"Bye\");"});
    // This document never has a translation merged, so even after an edit and an event-loop turn
    // its status text stays empty.
    PhraseDocument templateOnly;
    templateOnly.LoadTemplateData(templ);
    QVERIFY(templateOnly.CommitTranslation(0, "Salut"));
    QCoreApplication::processEvents();
    QVERIFY(templateOnly.StatusText().isEmpty());

    PhraseDocument doc;
    doc.LoadTemplateData(templ);
    QSignalSpy statusSpy(&doc, &PhraseDocument::StatusTextChanged);
    // The merge sets the status at once, without waiting for the event loop: _A becomes translated
    // and _B and _C are missing.
    doc.MergeTranslationData("define(\"_A\",\"Salut\");\n");
    QCOMPARE(doc.StatusText(), QString("Phrases: 3, Untranslated: 0, Missing: 2"));
    // Three changes in the same turn, the last a state set by the translator, emit no status
    // change yet.
    QVERIFY(doc.CommitTranslation(1, "Monde"));
    QVERIFY(doc.CommitTranslation(2, "Au revoir"));
    QVERIFY(doc.SetPhraseState(2, TranslationState::tsNeedsReview));
    QCOMPARE(statusSpy.count(), 1); // the merge's own, nothing per phrase
    // Processing events runs the queued refresh once. All three phrases now have texts, and the
    // phrase under review counts as neither untranslated nor missing, so Missing is 0.
    QCoreApplication::processEvents();
    QCOMPARE(statusSpy.count(), 2);
    QCOMPARE(doc.StatusText(), QString("Phrases: 3, Untranslated: 0, Missing: 0"));

    // A refresh queued before the document is emptied leaves it empty.
    QVERIFY(doc.CommitTranslation(0, "Bonjour"));
    // ClearDocument runs while a refresh from the commit above is still queued; the refresh must
    // not fill the status back in.
    doc.ClearDocument();
    QCoreApplication::processEvents();
    QVERIFY(doc.StatusText().isEmpty());
}

// Each merged file stays readable while a translation comes from it, however many were merged,
// and typed texts give way to later merges and back.
void TestPhraseDocument::manyMergesAndEdits()
{
    PhraseDocument doc;
    doc.LoadTemplateData(Lines(
        {"define(\"_A\",\"Hello\");", "define(\"_B\",\"World\");", "define(\"_C\",\"Bye\");"}));
    // _B gets a typed text before any merge. Merges that lack _B keep it, and the merge at k ==
    // 150 replaces it.
    QVERIFY(doc.CommitTranslation(1, "typed"));
    // Across 200 merges, _A takes each file's value, so the last file wins with a199. _C gets c5
    // from merge 5 and keeps it through the 194 merges that follow without _C.
    for (int k = 0; k < 200; ++k) {
        QByteArray file = "define(\"_A\",\"a" + QByteArray::number(k) + "\");\n";
        if (k == 5)
            file += "define(\"_C\",\"c5\");\n";
        if (k == 150)
            file += "define(\"_B\",\"b150\");\n";
        doc.MergeTranslationData(file);
    }
    QCOMPARE(doc.PhraseTranslation(0), QByteArray("a199"));
    QCOMPARE(doc.PhraseTranslation(1), QByteArray("b150"));
    QCOMPARE(doc.PhraseTranslation(2), QByteArray("c5"));
    // Typed texts replace merged ones again. Committing c6 and then c7 shows that a second typed
    // text replaces the first.
    QVERIFY(doc.CommitTranslation(1, "typed again"));
    QVERIFY(doc.CommitTranslation(2, "c6"));
    QVERIFY(doc.CommitTranslation(2, "c7"));
    // The template was built with CRLF endings, so the written file uses CRLF as well.
    QCOMPARE(doc.BuildTranslationFile(),
             Lines({"define(\"_A\",\"a199\");", "define(\"_B\",\"typed again\");",
                    "define(\"_C\",\"c7\");"}));
    CheckInvariants(doc);
}

// A phrase line's length is kept beside its offset up to 16 MB; a longer one is measured again.
void TestPhraseDocument::lineLongerThanSixteenMegabytes()
{
    // 17 << 20 is 17,825,792 bytes, above the 16,777,216 of 16 MB, so this line takes the path
    // where its length has to be measured again.
    const QByteArray text(17 << 20, 'x');
    const QByteArray templ = Lines({"<?php"}) + "define(\"_L\",\"" + text + "\");\r\n" +
                             Lines({"define(\"_B\",\"b\");"});
    PhraseDocument doc;
    doc.LoadTemplateData(templ);
    QCOMPARE(doc.PhraseCount(), 2);
    QCOMPARE(doc.PhraseKey(0), QByteArray("_L"));
    QVERIFY(doc.PhraseOriginal(0) == text);
    // The phrase after the oversized line is still found at index 1.
    QCOMPARE(doc.FindKey("_B"), std::optional<int>(1));
    // With nothing merged, every translation equals its original, so the written file must equal
    // the template byte for byte.
    QVERIFY(doc.BuildTranslationFile() == templ);
}

// An array entry's key is its path and its own key as the code names it, however the store
// keeps it: every key is found, the translation's entries meet the template's, and the file is
// written back as it was.
void TestPhraseDocument::arrayEntryKeys_data()
{
    QTest::addColumn<QByteArray>("file"); // a template; the translation puts "T:" before values
    QTest::addColumn<QByteArray>("keys"); // joined by '|'
    QTest::newRow("flat return") << Lines({"<?php", "return [", "  'a' => 'A',", "  'b'=>'B',",
                                           "  'c'\t =>\t'C',", "];"})
                                 << QByteArray("return['a']|return['b']|return['c']");
    // The parent 'x' appears again in the last line. Its new child is keyed under the same path
    // and comes last, in the order the entries were read.
    QTest::newRow("nested, a parent met again")
        << Lines({"<?php", "return ['x' => ['a' => 'A', 'b' => 'B'],", "  'y' => ['a' => 'C'],",
                  "  'x' => ['c' => 'D']];"})
        << QByteArray("return['x']['a']|return['x']['b']|return['y']['a']|return['x']['c']");
    // "dq" is named in single quotes, 7 stays an integer, the keyless 'D' takes the next integer
    // 8, '08' stays a string because of its leading zero, '9' becomes the integer 9, and the
    // comment between key and arrow is ignored. These follow PHP's array key rules.
    QTest::newRow("spelled otherwise than the path")
        << Lines({"<?php", "return array(\"dq\" => 'A', 'it\\'s' => 'B', 7 => 'C', 'D',",
                  "  '08' => 'E', 'k' /* note */ => 'F', '9' => 'G');"})
        << QByteArray("return['dq']|return['it\\'s']|return[7]|return[8]|return['08']|"
                      "return['k']|return[9]");
    // An array_merge onto $lang adds its entries under $lang, the nested 'c' included, while $txt
    // starts its own path.
    QTest::newRow("assigned and merged")
        << Lines({"<?php", "$lang = array('a' => 'A');",
                  "$lang = array_merge($lang, array('b' => 'B', 'c' => array('d' => 'D')));",
                  "$txt = ['a' => 'E'];"})
        << QByteArray("$lang['a']|$lang['b']|$lang['c']['d']|$txt['a']");
    // A 5000-byte key shows that a key's length is not bound by a short limit.
    const QByteArray longKey(5000, 'k');
    QTest::newRow("a long own key") << "<?php\nreturn ['" + longKey + "' => 'A', 'b' => 'B'];\n"
                                    << "return['" + longKey + "']|return['b']";
}

// Each key must be found at its own index, and the key with an extra "x" must not be found, so the
// lookup matches whole keys and not prefixes. Then a translation built from the template must fill
// every phrase and be written back exactly.
void TestPhraseDocument::arrayEntryKeys()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, keys);
    const QList<QByteArray> want = keys.split('|');
    PhraseDocument doc;
    doc.LoadTemplateData(file);
    QCOMPARE(doc.PhraseCount(), want.size());
    for (int i = 0; i < want.size(); ++i) {
        QCOMPARE(doc.PhraseKey(i), want.at(i));
        QCOMPARE(doc.FindKey(want.at(i)), std::optional<int>(i));
        QVERIFY(!doc.FindKey(want.at(i) + "x"));
    }
    QByteArray translation = file;
    // Puts "T:" before each value that follows an arrow, in the three spacings the rows use. Since
    // every value then differs from its original, each phrase should come out translated.
    translation.replace("=> '", "=> 'T:").replace("=>'", "=>'T:").replace("=>\t'", "=>\t'T:");
    // The keyless 'D' has no arrow in front of it, so it is prefixed by its own text instead.
    translation.replace("'D',", "'T:D',");
    QTemporaryDir dir;
    doc.LoadTranslation(WriteFixture(dir, "t.php", translation));
    // Every translation key met a template key, so no obsolete phrase was added.
    QCOMPARE(doc.PhraseCount(), want.size()); // nothing obsolete
    for (int i = 0; i < want.size(); ++i) {
        QVERIFY2(doc.PhraseTranslation(i).startsWith("T:"), want.at(i).constData());
        QCOMPARE(doc.PhraseState(i), TranslationState::tsTranslated);
    }
    QCOMPARE(doc.BuildTranslationFile(), translation);
    CheckInvariants(doc);
}

void TestPhraseDocument::translationChangesPlace_data()
{
    // One letter per step for phrase _A: s a short merged value, l one over 64 KB, e one with an
    // escaped quote, t a typed text.
    QTest::addColumn<QByteArray>("steps");
    // Each row chains steps so that _A moves from whatever place the previous step left it in: a
    // short merged value, a long one, an unescaped copy, or a typed text.
    QTest::newRow("long, then short") << QByteArray("ls");
    QTest::newRow("long twice, escaped, long") << QByteArray("llel");
    QTest::newRow("escaped, long, typed, escaped") << QByteArray("elte");
    QTest::newRow("typed, long, short, typed, long") << QByteArray("tlstl");
}

// A translation moves between where merged values are referred to, the owned texts and the views
// of long values, and back, without disturbing a neighbour kept in the same places.
void TestPhraseDocument::translationChangesPlace()
{
    QFETCH(QByteArray, steps);
    PhraseDocument doc;
    doc.LoadTemplateData(Lines({"define(\"_A\",\"Hello\");", "define(\"_B\",\"World\");"}));
    // 66000 bytes is more than 65,536, so _B's value is one of the long ones.
    const QByteArray neighbour(66000, 'b');
    // Before the steps begin, _B goes long, then typed, then escaped, then long again, so its own
    // earlier places have been vacated and reused.
    doc.MergeTranslationData("define(\"_B\",\"" + neighbour + "\");\n");
    QVERIFY(doc.CommitTranslation(1, "typed b"));
    doc.MergeTranslationData("define(\"_B\",\"Say \\\"b\\\"\");\n");
    doc.MergeTranslationData("define(\"_B\",\"" + neighbour + "\");\n");
    for (int k = 0; k < steps.size(); ++k) {
        const QByteArray n = QByteArray::number(k);
        QByteArray expected;
        switch (steps.at(k)) {
        case 's':
            expected = "s" + n;
            doc.MergeTranslationData("define(\"_A\",\"" + expected + "\");\n");
            break;
        case 'l':
            // Length 70000 + k and letter 'a' + k make each long value differ from the one before,
            // so a reference left pointing at an old value would show up.
            expected = QByteArray(70000 + k, char('a' + k));
            doc.MergeTranslationData("define(\"_A\",\"" + expected + "\");\n");
            break;
        case 'e':
            expected = "say \"" + n + "\"";
            // The file holds backslash-escaped quotes; expected holds the unescaped text the
            // document should return.
            doc.MergeTranslationData("define(\"_A\",\"say \\\"" + n + "\\\"\");\n");
            break;
        default:
            expected = "t" + n;
            QVERIFY(doc.CommitTranslation(0, expected));
        }
        QCOMPARE(doc.PhraseTranslation(0), expected);
        // Every step's text differs from "Hello", so _A counts as translated after each of them.
        QCOMPARE(doc.PhraseState(0), TranslationState::tsTranslated);
        QVERIFY(doc.PhraseTranslation(1) == neighbour);
    }
}

// Each kind of handed-out text is checked twice, once after a clear and once after loading another
// template. Phrase 0 keeps its template text, 1 has a short merged translation, 2 has a long
// merged one, and 3 has a typed one.
void TestPhraseDocument::keptTextsOutliveTheDocument_data()
{
    QTest::addColumn<QByteArray>("which");
    QTest::addColumn<int>("phrase");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<bool>("reload"); // a new template, else a clear
    for (bool reload : {false, true}) {
        const char* change = reload ? "reload" : "clear";
        QTest::addRow("key, %s", change) << QByteArray("key") << 0 << QByteArray("_A") << reload;
        QTest::addRow("original, %s", change)
            << QByteArray("original") << 0 << QByteArray("Hello") << reload;
        QTest::addRow("template's translation, %s", change)
            << QByteArray("translation") << 0 << QByteArray("Hello") << reload;
        QTest::addRow("merged translation, %s", change)
            << QByteArray("translation") << 1 << QByteArray("Salut") << reload;
        QTest::addRow("merged translation over 64 KB, %s", change)
            << QByteArray("translation") << 2 << QByteArray(70000, 'x') << reload;
        QTest::addRow("typed translation, %s", change)
            << QByteArray("translation") << 3 << QByteArray("typed") << reload;
    }
}

// A text the document hands out is the caller's own: NUL-terminated where it ends, and intact
// once the document has let go of the file bytes it was read from.
void TestPhraseDocument::keptTextsOutliveTheDocument()
{
    QFETCH(QByteArray, which);
    QFETCH(int, phrase);
    QFETCH(QByteArray, expected);
    QFETCH(bool, reload);
    QByteArray templ = Lines({"define(\"_A\",\"Hello\");", "define(\"_B\",\"World\");",
                              "define(\"_C\",\"Bye\");", "define(\"_D\",\"Hi\");"});
    QByteArray translation =
        "define(\"_B\",\"Salut\");\r\ndefine(\"_C\",\"" + QByteArray(70000, 'x') + "\");\r\n";
    PhraseDocument doc;
    doc.LoadTemplateData(templ); // shares the bytes of templ and translation, copying nothing
    doc.MergeTranslationData(translation);
    QVERIFY(doc.CommitTranslation(3, "typed"));
    // Picks the getter the row names. The result is copied into kept before the document lets go
    // of its data.
    const QByteArray kept = which == "key"        ? doc.PhraseKey(phrase)
                            : which == "original" ? doc.PhraseOriginal(phrase)
                                                  : doc.PhraseTranslation(phrase);
    // Read up to its NUL, as a C string: not the rest of the line.
    QCOMPARE(QByteArray(kept.constData()), expected);

    // A reload replaces the template and drops the merged translation, as a clear does, so both
    // paths must leave kept intact.
    if (reload)
        doc.LoadTemplateData(Lines({"define(\"_Z\",\"Other\");"}));
    else
        doc.ClearDocument();
    // The document has let go of the file bytes, so these are their only holders and are
    // overwritten in place: a text still referring into them would change.
    const char* const templAt = templ.constData();
    templ.fill('#');
    translation.fill('#');
    // QByteArray::fill detaches a shared buffer. An unchanged address therefore proves that
    // templ's bytes were no longer shared with the document when they were overwritten.
    QCOMPARE(templ.constData(), templAt);
    // Compared both as a whole array and up to its NUL, so neither trailing bytes nor an early NUL
    // can hide a change.
    QCOMPARE(kept, expected);
    QCOMPARE(QByteArray(kept.constData()), expected);
}

// The texts lent for a scan are the getters' texts, also where they had to be unescaped (held
// by the struct) and whichever place a translation is kept in; what is not asked for is empty.
void TestPhraseDocument::borrowedTextsMatchTheGetters()
{
    PhraseDocument doc;
    // The fifth key and its value both contain escaped quotes, so both must be unescaped. This
    // covers texts the struct has to hold itself.
    doc.LoadTemplateData(
        Lines({"define(\"_A\",\"Hello\");", "define(\"_B\",\"World\");", "define(\"_C\",\"Bye\");",
               "define(\"_D\",\"Hi\");", "define(\"_E\\\"x\",\"Say \\\"hi\\\"\");"}));
    doc.MergeTranslationData("define(\"_B\",\"Salut\");\r\ndefine(\"_C\",\"" +
                             QByteArray(70000, 'x') + "\");\r\n");
    QVERIFY(doc.CommitTranslation(3, "typed"));
    QCOMPARE(doc.PhraseKey(4), QByteArray("_E\"x"));
    BorrowedPhraseTexts texts; // one for the whole scan, as a search has it
    // Both display modes are run because the column text is compared against PhraseColumnText
    // under each mode.
    for (bool showOriginal : {true, false}) {
        doc.SetShowOriginal(showOriginal);
        for (int i = 0; i < doc.PhraseCount(); ++i) {
            // The third argument asks for key, original and column, and the fourth for the
            // translation. With both true, every field must match its getter.
            doc.BorrowPhraseTexts(i, texts, true, true);
            QCOMPARE(texts.key.toByteArray(), doc.PhraseKey(i));
            QCOMPARE(texts.original.toByteArray(), doc.PhraseOriginal(i));
            QCOMPARE(texts.column.toByteArray(), doc.PhraseColumnText(i));
            QCOMPARE(texts.translation.toByteArray(), doc.PhraseTranslation(i));
            // The same struct is reused, so fields that were not asked for must be emptied rather
            // than left over from the previous call.
            doc.BorrowPhraseTexts(i, texts, false, true);
            QVERIFY(texts.key.isEmpty() && texts.original.isEmpty() && texts.column.isEmpty());
            QCOMPARE(texts.translation.toByteArray(), doc.PhraseTranslation(i));
            // With the translation not asked for, the column text is still filled, and only the
            // translation is empty.
            doc.BorrowPhraseTexts(i, texts, true, false);
            QCOMPARE(texts.column.toByteArray(), doc.PhraseColumnText(i));
            QVERIFY(texts.translation.isEmpty());
        }
    }
}

// A merge from a missing file throws. It still records the chosen name and leaves the template and
// phrase states as they were, without status text.
void TestPhraseDocument::mergeFailureKeepsChosenName()
{
    QTemporaryDir dir;
    PhraseDocument doc;
    doc.LoadTemplateData(Lines({"define(\"_A\",\"Hello\");"}));
    const QString path = dir.filePath("nope.php");
    QVERIFY_THROWS_EXCEPTION(EFOpenError, doc.LoadTranslation(path));
    QCOMPARE(doc.TranslationFileName(), path);
    QCOMPARE(doc.PhraseState(0), TranslationState::tsMissing);
    QVERIFY(doc.StatusText().isEmpty());
    QVERIFY(doc.IsDocumentLoaded());
}

void TestPhraseDocument::write_data()
{
    QTest::addColumn<QByteArray>("templ");
    QTest::addColumn<QByteArray>("translation");
    QTest::addColumn<QByteArray>("expected");

    // The fixed layout rewrites classic lines (indentation dropped) and keeps what follows the
    // statement on its line; every other byte, line ends included, is the template's.
    QTest::newRow("layouts rebuilt")
        << QByteArray("<?php\n  define(\"_A\", \"B\"); // greeting\n\tcase \"G\": $tmp = \"x\";"
                      " break;\n  case strtolower(\"S\"): $tmp = \"s\"; break;\n?>")
        << Lines({"define(\"_A\",\"Bonjour\");", "define(\"G\",\"Say \\\"hi\\\"\");"})
        << QByteArray(
               "<?php\ndefine(\"_A\",\"Bonjour\"); // greeting\n    case \"G\": $tmp = "
               "\"Say \\\"hi\\\"\"; break;\ncase strtolower(\"S\"): $tmp = \"s\"; break;\n?>");
    // Surrounding spaces are dropped and the separator becomes " = ". The translated value ends at
    // the first "]]", so the trailing "jour]]" is lost. The untranslated Bye line is written
    // unchanged.
    QTest::newRow("bracket lines rebuilt")
        << QByteArray(" [[Hello]]=[[Hi]] \n[[Bye]] = [[Bye]]\n")
        << QByteArray("[[Hello]] = [[Bon]]jour]]\n")
        << QByteArray("[[Hello]] = [[Bon]]\n[[Bye]] = [[Bye]]\n");
    // A single backslash in the template's double-quoted text and the translation's doubled
    // backslash are each written exactly as they were read.
    QTest::newRow("backslashes as read")
        << QByteArray("define(\"P\",\"C:\\temp\");\ndefine(\"E\",\"x\");\n")
        << QByteArray("define(\"E\",\"x\\\\\");\n")
        << Lines({R"(define("P","C:\temp");)", R"(define("E","x\\");)"}, "\n");
    // Other spellings keep their line; only the value literal changes, in the quote it was
    // read in.
    QTest::newRow("own spelling kept")
        << QByteArray(
               "\tdefine('_A', 'Hello'); // greeting\nif (!defined('_B')) { define('_B','Bye'); }\n"
               "  CASE 'Hi': $t = 'Hi'; break;\n")
        << QByteArray("define(\"_A\",\"Bonjour\");\ndefine('_B','Au revoir');\ncase \"Hi\": $t = "
                      "\"Salut\"; break;\n")
        << Lines({"\tdefine('_A', \"Bonjour\"); // greeting",
                  "if (!defined('_B')) { define('_B','Au revoir'); }",
                  "  CASE 'Hi': $t = \"Salut\"; break;"},
                 "\n");
    // The fixed layout writes the translation's single-quoted literal as it is, with its \' and \n
    // escapes, inside the rebuilt double-quoted define.
    QTest::newRow("single-quoted translation in the fixed layout")
        << QByteArray("define(\"_A\",\"Hello\");\n") << QByteArray(R"(define('_A','It\'s\n');)")
        << Lines({R"(define("_A",'It\'s\n');)"}, "\n");
    // Whatever shape a value has, the translation's text takes its place.
    QTest::newRow("values in any shape take the translation")
        << QByteArray("define(\"_A\", _B . \"c\"); // x\ndefine('T', "
                      "STORE_NAME);\ndefine(\"_M\",\"one\ntwo\");\n")
        << QByteArray("define(\"_A\",\"Bonjour\");\ndefine('T','Titre');\ndefine(\"_M\",\"un\");\n")
        << Lines({"define(\"_A\", \"Bonjour\"); // x", "define('T', 'Titre');",
                  "define(\"_M\",\"un\");"},
                 "\n");
    // Only the first define of _A takes the translation; the indented repeat is copied as written.
    QTest::newRow("duplicate line copied as written")
        << QByteArray("define(\"_A\",\"A\");\n  define(\"_A\",\"Again\");\n")
        << QByteArray("define(\"_A\",\"Eh\");\n")
        << Lines({"define(\"_A\",\"Eh\");", "  define(\"_A\",\"Again\");"}, "\n");
    QTest::newRow("no key: kept as written")
        << QByteArray("define('x');\n") << QByteArray() << QByteArray("define('x');\n");
    // No line end is added after the last line, and % is written literally.
    QTest::newRow("percent and no final break")
        << QByteArray("[[100%]] = [[%s]]") << QByteArray() << QByteArray("[[100%]] = [[%s]]");
    // The byte order mark and the 8-bit bytes are copied unchanged.
    QTest::newRow("8-bit and BOM kept")
        << QByteArray("\xEF\xBB\xBF<?php\ndefine(\"_A\",\"\xE9t\xE9\");\n") << QByteArray()
        << QByteArray("\xEF\xBB\xBF<?php\ndefine(\"_A\",\"\xE9t\xE9\");\n");
    // Line ends stay as each line of the template has them, inside texts too.
    QTest::newRow("line ends of each line kept")
        << QByteArray("<?php\r\ndefine(\"_A\",\"A\");\ndefine(\"_B\",\"one\r\ntwo\");\r"
                      "define(\"_C\",\"C\");\r\n")
        << QByteArray("<?php\ndefine(\"_A\",\"Un\");\ndefine(\"_C\",\"Trois\");\n")
        << QByteArray("<?php\r\ndefine(\"_A\",\"Un\");\ndefine(\"_B\",\"one\r\ntwo\");\r"
                      "define(\"_C\",\"Trois\");\r\n");
    // What follows a statement on its line stays: a second statement, or die(), a comment that
    // opens; a case keeps its own variable and writes no break it did not have.
    QTest::newRow("rest of the line kept")
        << QByteArray(
               "<?php\ndefine(\"_A\",\"A\"); define(\"_B\",\"B\");\n"
               "define(\"_C\",\"C\") or die();\ndefine(\"_D\",\"D\"); /*\n"
               "define(\"_OLD\",\"Old\");\n*/\nswitch ($k) {\ncase \"K\": $msg = \"V\";\n}\n")
        << QByteArray(
               "<?php\ndefine(\"_A\",\"Un\");define(\"_B\",\"Deux\");define(\"_C\",\"Trois\");"
               "define(\"_D\",\"Quatre\");\ncase \"K\": $msg = \"W\";\n")
        << QByteArray(
               "<?php\ndefine(\"_A\",\"Un\"); define(\"_B\",\"Deux\");\n"
               "define(\"_C\",\"Trois\") or die();\ndefine(\"_D\",\"Quatre\"); /*\n"
               "define(\"_OLD\",\"Old\");\n*/\nswitch ($k) {\n    case \"K\": $msg = \"W\";\n}\n");
}

// Loads the row's template, merges its translation, and compares the written file with the
// expected bytes.
void TestPhraseDocument::write()
{
    QFETCH(QByteArray, templ);
    QFETCH(QByteArray, translation);
    QFETCH(QByteArray, expected);
    PhraseDocument doc;
    doc.LoadTemplateData(templ);
    doc.MergeTranslationData(translation);
    QCOMPARE(doc.BuildTranslationFile(), expected);
}

void TestPhraseDocument::keepLayout()
{
    // Kept layout: each statement is the template's, only its translation replaced; comments,
    // indentation and spacing stay, so a diff shows only what was translated.
    const QByteArray templ = "<?php\n\tdefine(\"_A\", \"Hello\"); // greeting\n"
                             "  case \"G\":  $tmp = \"Hi\";  break;\n"
                             "case strtolower(\"S\"): $tmp = \"s\"; break; # x\n";
    PhraseDocument doc;
    // Set before loading, so the template is read with the layout to be kept.
    doc.SetKeepLayout(true);
    doc.LoadTemplateData(templ);
    doc.MergeTranslationData("<?php\ndefine(\"_A\",'Bonjour');\ncase \"G\": $tmp = \"Salut\"; "
                             "break;\n");
    // Comment, tab, double spaces and LF endings stay as in the template. Only the value literal
    // changes, and it takes the translation's single quotes. The strtolower line is copied as it
    // was.
    QCOMPARE(doc.BuildTranslationFile(), Lines({"<?php", "\tdefine(\"_A\", 'Bonjour'); // greeting",
                                                "  case \"G\":  $tmp = \"Salut\";  break;",
                                                "case strtolower(\"S\"): $tmp = \"s\"; break; # x"},
                                               "\n"));
    // The layout is read again when the file is written, so switching it off changes the next
    // build without reloading. The tab goes, while the translation's quotes and the comment stay.
    doc.SetKeepLayout(false);
    QVERIFY(doc.BuildTranslationFile().contains("\ndefine(\"_A\",'Bonjour'); // greeting\n"));

    // Bracket lines keep their spacing; a value that is not closed cannot be replaced where it
    // stands.
    PhraseDocument brackets;
    brackets.SetKeepLayout(true);
    // The second line's value has no closing brackets.
    brackets.LoadTemplateData("[[Hello]]  =  [[Hi]]  \n[[Open]] = [[Unclosed\n");
    brackets.MergeTranslationData("[[Hello]] = [[Coucou]]\n[[Open]] = [[Ouvert]]\n");
    // The closed value is replaced where it stands and keeps its spacing. The unclosed line is
    // written as a rebuilt bracket line.
    QCOMPARE(brackets.BuildTranslationFile(),
             QByteArray("[[Hello]]  =  [[Coucou]]  \n[[Open]] = [[Ouvert]]\n"));
}

void TestPhraseDocument::saveClearsModifiedAndTracksName()
{
    QTemporaryDir dir;
    PhraseDocument doc;
    doc.LoadTemplateData("define(\"_A\",\"A\");\n");
    QVERIFY(doc.CommitTranslation(0, "B"));
    QVERIFY(doc.Modified());
    const QString path = dir.filePath("out.php");
    // SaveTranslation writes to the name set here.
    doc.SetTranslationFileName(path);
    doc.SaveTranslation();
    QVERIFY(!doc.Modified());
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The template ended its line with LF, so the saved file does too.
    QCOMPARE(f.readAll(), QByteArray("define(\"_A\",\"B\");\n"));

    // A save that cannot create its file keeps Modified and the chosen name.
    QVERIFY(doc.CommitTranslation(0, "C"));
    // The folder does not exist, so the save cannot create the file and must throw EFCreateError.
    const QString bad = dir.filePath("no/such/folder/out.php");
    doc.SetTranslationFileName(bad);
    try {
        doc.SaveTranslation();
        QFAIL("no error");
    } catch (const EFCreateError& e) {
        QCOMPARE(e.Message(), "Cannot create file " + bad);
    }
    QVERIFY(doc.Modified());
    QCOMPARE(doc.TranslationFileName(), bad);
}

void TestPhraseDocument::commitAndRestore()
{
    PhraseDocument doc;
    doc.LoadTemplateData("define(\"_A\",\"Hello\");\ndefine(\"_B\",\"World\");\n");
    // Ten emissions are expected. Commits to "Hell", to "Hello" and to "" make three, the loop's
    // six commits make nine, and the restore makes ten. The refused and out-of-range commits emit
    // nothing.
    QSignalSpy changed(&doc, &PhraseDocument::TranslationChanged);
    QVERIFY(!doc.CommitTranslation(0, "Hello")); // unchanged text stores nothing
    QVERIFY(!doc.Modified());
    QVERIFY(doc.CommitTranslation(0, "Hell"));
    QVERIFY(doc.CommitTranslation(0, "Hello")); // back to the template text: still translated
    QCOMPARE(doc.PhraseState(0), TranslationState::tsTranslated);
    QVERIFY(doc.CommitTranslation(1, ""));
    QCOMPARE(doc.PhraseTranslation(1), QByteArray());
    // Line breaks are part of a text; a NUL would end the file's text, so it ends the text.
    for (const auto& [typed, stored] : {std::pair{QByteArray("a\r\nb"), QByteArray("a\r\nb")},
                                        std::pair{QByteArray("a\nb"), QByteArray("a\nb")},
                                        std::pair{QByteArray("a\0b", 3), QByteArray("a")}}) {
        // Committing "x" first makes the next commit a real change, even when the previous
        // iteration stored the same bytes.
        QVERIFY(doc.CommitTranslation(0, "x"));
        QVERIFY(doc.CommitTranslation(0, typed));
        QCOMPARE(doc.PhraseTranslation(0), stored);
    }
    QCOMPARE(doc.PhraseState(1), TranslationState::tsTranslated);
    // Restoring a text equal to the original leaves the phrase translated, and the document stays
    // modified.
    doc.RestoreTranslationText(1, "World");
    QCOMPARE(doc.PhraseTranslation(1), QByteArray("World"));
    QCOMPARE(doc.PhraseState(1), TranslationState::tsTranslated);
    QVERIFY(doc.Modified());
    QCOMPARE(changed.count(), 10);
    // With only two phrases, index 2 and index -1 are both refused with false.
    QVERIFY(!doc.CommitTranslation(2, "out of range"));
    QVERIFY(!doc.CommitTranslation(-1, "out of range"));
}

void TestPhraseDocument::countsFollowEveryChange_data()
{
    // Operations separated by ';': load (the template below), merge KEY=TEXT..., commit I TEXT,
    // restore I TEXT, clear, state I missing|untranslated|translated|review (as the translator
    // sets it), is I STATE (the state the texts alone give). Phrase 3 is a constant, no text: it
    // takes no typed text.
    QTest::addColumn<QString>("operations");
    QTest::addColumn<QList<int>>("counts"); // missing, untranslated, translated, review at the end
    // The template's five phrases start as missing.
    QTest::newRow("load") << "load" << QList<int>{5, 0, 0, 0};
    // _A differs from its original and is translated, _B equals its original and is untranslated,
    // and the constant _D given text z is translated. _C and _E stay missing.
    QTest::newRow("merge sets each state")
        << "load; merge _A=Bonjour _B=World _D=z" << QList<int>{2, 1, 2, 0};
    // Commits translate phrases 0, 1 and 2. Phrase 3, a constant, refuses its text and stays
    // missing, as does _E.
    QTest::newRow("typing into every state") << "load; merge _A=Bonjour _B=World; commit 0 Hi; "
                                                "commit 1 Welt; commit 2 Adieu; commit 3 no"
                                             << QList<int>{2, 0, 3, 0};
    // Committing the current text and restoring texts leave the states as they were. Only commit 1
    // x translates a phrase.
    QTest::newRow("unchanged text and restore change no state")
        << "load; commit 0 Hello; commit 1 x; restore 1 World; restore 2 y"
        << QList<int>{4, 0, 1, 0};
    QTest::newRow("merge takes a typed text back to untranslated")
        << "load; commit 0 Salut; merge _A=Salut" << QList<int>{4, 1, 0, 0};
    QTest::newRow("second merge over the first")
        << "load; merge _A=Bonjour _B=World; merge _A=Bonjour _B=Welt _C=Bye"
        << QList<int>{2, 2, 1, 0};
    // The first define of a key counts, so Bonjour wins and the later Hello is ignored.
    QTest::newRow("a repeated key counts once")
        << "load; merge _A=Bonjour _A=Hello" << QList<int>{4, 0, 1, 0};
    QTest::newRow("clear") << "load; merge _A=Bonjour; commit 1 x; clear" << QList<int>{0, 0, 0, 0};
    // States set by the translator override what the texts give, while TextState still reports the
    // texts' state: 0 untranslated because Hello equals its original, 1 translated, 2 missing.
    QTest::newRow("the translator's states")
        << "load; merge _A=Hello _B=Welt; state 0 translated; state 1 review; is 0 untranslated; "
           "is 1 translated; is 2 missing"
        << QList<int>{3, 0, 1, 1};
    QTest::newRow("a merge gives the texts' state again")
        << "load; merge _A=Hello _B=Welt; state 0 translated; state 1 review; merge _A=Hello"
        << QList<int>{3, 1, 0, 1};
    // A commit into a phrase set for review moves it to translated.
    QTest::newRow("typing into a phrase under review translates it")
        << "load; merge _B=Welt; state 1 review; commit 1 Monde" << QList<int>{4, 0, 1, 0};
    QTest::newRow("a constant takes no state") << "load; state 3 review" << QList<int>{5, 0, 0, 0};
    QTest::newRow("load after edits starts afresh")
        << "load; merge _A=Bonjour; commit 1 x; load" << QList<int>{5, 0, 0, 0};
}

// Runs the row's operations in order and checks after each step that Statistics equals a fresh
// count of the phrase states. At the end it compares the row's four counts.
void TestPhraseDocument::countsFollowEveryChange()
{
    QFETCH(QString, operations);
    QFETCH(QList<int>, counts);
    const QByteArray templ =
        Lines({"<?php", "define(\"_A\",\"Hello\");", "define(\"_B\",\"World\");",
               "define(\"_C\",\"Bye\");", "define(\"_D\", _X);", "define(\"_E\",\"Five\");"});
    PhraseDocument doc;
    // The counts are kept as states change; after each step they must equal a count of them.
    const auto check = [&doc](const QString& step) {
        // Indexed by the state's integer value, 0 to 4. Slot 3 counts obsolete phrases, which the
        // statistics check here does not compare.
        int counted[5] = {0, 0, 0, 0, 0};
        for (int i = 0; i < doc.PhraseCount(); ++i)
            ++counted[int(doc.PhraseState(i))];
        const PhraseStatistics st = doc.Statistics();
        QVERIFY2(st.phrases == doc.PhraseCount() && st.missing == counted[0] &&
                     st.untranslated == counted[1] && st.translated == counted[2] &&
                     st.needsReview == counted[4],
                 qPrintable(step));
    };
    for (const QString& step : operations.split(u';')) {
        // SkipEmptyParts drops the space that follows each ';', so the first word is always the
        // operation name.
        const QStringList words = step.split(u' ', Qt::SkipEmptyParts);
        const QString& op = words.at(0);
        if (op == u"load") {
            doc.LoadTemplateData(templ);
        } else if (op == u"merge") {
            QByteArray file;
            for (const QString& pair : words.mid(1)) {
                const QStringList kv = pair.split(u'=');
                file +=
                    "define(\"" + kv.at(0).toLatin1() + "\",\"" + kv.at(1).toLatin1() + "\");\n";
            }
            doc.MergeTranslationData(file);
        } else if (op == u"commit") {
            doc.CommitTranslation(words.at(1).toInt(), words.at(2).toLatin1());
        } else if (op == u"restore") {
            doc.RestoreTranslationText(words.at(1).toInt(), words.at(2).toLatin1());
        } else if (op == u"state" || op == u"is") {
            const QStringList names = {QStringLiteral("missing"), QStringLiteral("untranslated"),
                                       QStringLiteral("translated"), QStringLiteral("obsolete"),
                                       QStringLiteral("review")};
            // The name's position in the list is cast to TranslationState, so the list order must
            // match the enum values that the check lambda indexes.
            const auto state = TranslationState(names.indexOf(words.at(2)));
            if (op == u"state")
                doc.SetPhraseState(words.at(1).toInt(), state);
            else
                QVERIFY2(doc.TextState(words.at(1).toInt()) == state, qPrintable(step));
        } else if (op == u"clear") {
            doc.ClearDocument();
        } else {
            QFAIL(qPrintable("unknown operation " + op));
        }
        check(step);
        // QVERIFY2 inside the lambda returns only from the lambda, so this stops the loop at the
        // first failed step.
        if (QTest::currentTestFailed())
            return;
    }
    const PhraseStatistics st = doc.Statistics();
    QCOMPARE((QList<int>{st.missing, st.untranslated, st.translated, st.needsReview}), counts);
}

void TestPhraseDocument::clearKeepsShowOriginal()
{
    PhraseDocument doc;
    // A template of define lines alone makes ShowOriginal true, as the display-mode rows show.
    doc.LoadTemplateData("define(\"_A\",\"Hello\");\n");
    doc.MergeTranslationData("define(\"_A\",\"Salut\");\n");
    // Only the name is set; nothing is saved to it.
    doc.SetTranslationFileName("/tmp/x.php");
    doc.CommitTranslation(0, "Hi");
    QVERIFY(doc.ShowOriginal());
    QSignalSpy cleared(&doc, &PhraseDocument::Cleared);
    // Clearing resets the loaded state, phrases, modified flag, file name, status and key lookup,
    // but leaves ShowOriginal as it was.
    doc.ClearDocument();
    QCOMPARE(cleared.count(), 1);
    QVERIFY(!doc.IsDocumentLoaded());
    QCOMPARE(doc.PhraseCount(), 0);
    QVERIFY(!doc.Modified());
    QVERIFY(doc.TranslationFileName().isEmpty());
    QVERIFY(doc.StatusText().isEmpty());
    QVERIFY(doc.ShowOriginal());
    QCOMPARE(doc.FindKey("_A"), std::nullopt);
}

void TestPhraseDocument::repeatedKeysAsPhpKeepsThem()
{
    // The first define of a key counts, and the last assignment: one phrase each, where PHP
    // takes its value from.
    PhraseDocument doc;
    doc.LoadTemplateData("<?php\n$l['a'] = '1';\ndefine('D', 'x');\n$l['a'] = '2';\n"
                         "define('D', 'y');\n$l['a'] = '3';\n");
    QCOMPARE(doc.PhraseCount(), 2);
    QCOMPARE(doc.PhraseKey(0), QByteArray("D"));
    QCOMPARE(doc.PhraseOriginal(0), QByteArray("x"));
    QCOMPARE(doc.PhraseKey(1), QByteArray("$l['a']"));
    QCOMPARE(doc.PhraseOriginal(1), QByteArray("3"));
    QCOMPARE(doc.PhraseKeyTag(1), 5);
    CheckInvariants(doc);
    // The same rule picks the translation's values: the first define gives X and the last
    // assignment gives trois.
    doc.MergeTranslationData("<?php\n$l['a'] = 'un';\n$l['a'] = 'trois';\ndefine('D', 'X');\n"
                             "define('D', 'Y');\n");
    QCOMPARE(doc.PhraseTranslation(0), QByteArray("X"));
    QCOMPARE(doc.PhraseTranslation(1), QByteArray("trois"));
}

void TestPhraseDocument::removedObsoleteLeaveEveryLayout()
{
    // Obsolete phrases are written back until removed; then no layout writes them, the
    // translation's own included, and undoing the removal brings them back.
    for (const SaveLayout layout :
         {SaveLayout::Template, SaveLayout::Lines, SaveLayout::Translation}) {
        PhraseDocument doc;
        // The layout is set before loading and is run for each of the three values in turn.
        doc.SetLayout(layout);
        doc.LoadTemplateData("<?php\ndefine('_A', 'a');\nreturn ['k' => 'v'];\n");
        // _GONE and the 'gone' entry have no template key, so both become obsolete. The Statistics
        // check below expects two.
        doc.MergeTranslationData("<?php\ndefine('_A', 'x');\ndefine('_GONE', 'g'); // old\n"
                                 "return ['k' => 'w', 'gone' => 'h', ];\n");
        QCOMPARE(doc.Statistics().obsolete, 2);
        QVERIFY(doc.BuildTranslationFile().contains("define('_GONE', 'g');"));
        QVERIFY(doc.BuildTranslationFile().contains("'gone' => 'h'"));
        // RemoveObsolete returns the removed phrases; they are moved back into the document below.
        std::vector<ObsoletePhrase> removed = doc.RemoveObsolete();
        const QByteArray written = doc.BuildTranslationFile();
        QVERIFY2(!written.contains("_GONE") && !written.contains("gone"), written.constData());
        // The template's translated values x and w are still written after the removal.
        QVERIFY(written.contains("'x'") && written.contains("'w'"));
        doc.PutBackObsolete(std::move(removed));
        QVERIFY(doc.BuildTranslationFile().contains("define('_GONE', 'g');"));
    }
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, which provides the event loop that
// the processEvents calls above rely on.
QTEST_GUILESS_MAIN(TestPhraseDocument)
#include "tst_phrasedocument.moc"
