// The checks of a translation against its original: what each one finds, what it must leave
// alone, and the phrases of a document it looks at.
#include "keptcharacters.h"
#include "phpvalue.h"
#include "phrasechecks.h"
#include "phrasedocument.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// "placeholders whitespace": the checks that reported, in order.
QByteArray Names(const std::vector<PhraseProblem>& problems)
{
    // Each problem contributes its check's name, joined by single spaces, so an empty problem list
    // gives an empty array; the rows of check_data use that empty value to mean that no check
    // reported.
    QList<QByteArray> names;
    for (const PhraseProblem& p : problems)
        names << PhraseCheckName(p.check);
    return names.join(' ');
}

// The messages are joined with " | " so that check() can search them all at once. An empty
// messagePart is contained in any string, so rows without a part are judged by the check names
// alone.
QString Messages(const std::vector<PhraseProblem>& problems)
{
    QStringList messages;
    for (const PhraseProblem& p : problems)
        messages << p.message;
    return messages.join(QStringLiteral(" | "));
}

// "all" or one check's name.
PhraseCheckSet Only(const QByteArray& name)
{
    // The result is either every check or a set holding exactly one check. In the second case the
    // row shows that check's judgement without interference from the others.
    if (name == "all")
        return PhraseCheckSet::All();
    PhraseCheckSet set;
    // The optional is dereferenced without a test, so every group named in check_data must be a
    // name that PhraseCheckFromName accepts. names() shows that the lookup is case-sensitive and
    // rejects an empty name.
    set.Insert(*PhraseCheckFromName(name));
    return set;
}

} // namespace

// Qt Test pairs each slot ending in _data with the slot of the same name: the data slot adds rows,
// and the test slot runs once per row, reading the columns with QFETCH.
class TestPhraseChecks : public QObject
{
    Q_OBJECT
private slots:
    void check_data();
    void check();
    void everyCheckCanBeTurnedOff();
    void names();
    void documentPhrases_data();
    void documentPhrases();
    void codeInExpressions_data();
    void codeInExpressions();
    void codeAsPhpRunsIt_data();
    void codeAsPhpRunsIt();
};

// Each row runs its group's check alone (or all of them), so a row shows one check's judgement.
void TestPhraseChecks::check_data()
{
    QTest::addColumn<QByteArray>("enabled");
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<int>("quote");
    QTest::addColumn<QByteArray>("original");
    QTest::addColumn<QByteArray>("translation");
    QTest::addColumn<QByteArray>("found");    // the checks that report, in order; empty: silent
    QTest::addColumn<QString>("messagePart"); // a part of the messages, when it matters
    // The lambdas below capture group, encoding and quote by reference. Each row therefore takes
    // the values current when it is added. A change holds for the rows that follow until it is set
    // back, as the resets after the encoding and quote rows do.
    QByteArray group = "placeholders";
    QByteArray encoding = "UTF-8";
    int quote = '"';
    // Texts as the document holds them: what PHP would interpolate in a double-quoted
    // literal of the code and all groups is a code part, as the reader makes it.
    const auto asRead = [&](const QByteArray& text) {
        // A text passes through unchanged unless the quote is a double quote, the group is code or
        // all, and a dollar appears. Otherwise it is wrapped in double quotes and read as a PHP
        // literal, so the row's bytes are PHP source and escapes such as backslash-brace are
        // resolved by the reader.
        if (quote != '"' || (group != "code" && group != "all") || !text.contains('$'))
            return text;
        return ReadPhpValue("\"" + text + '"', {}).text;
    };
    const auto row = [&](const char* name, const QByteArray& original,
                         const QByteArray& translation, const QByteArray& found,
                         const char* messagePart = "") {
        // The row is named "group: name", for example "placeholders: same placeholders". Its
        // values follow the order in which the columns were added.
        QTest::addRow("%s: %s", group.constData(), name)
            << group << encoding << quote << asRead(original) << asRead(translation) << found
            << QString::fromUtf8(messagePart);
    };

    group = "placeholders";
    row("same placeholders", "Hello %s", "Bonjour %s", "");
    row("placeholder dropped", "%d files", "fichiers", "placeholders", "add the original's %d");
    row("placeholder added", "Files", "%d fichiers", "placeholders", "remove %d");
    row("other conversion", "%5.2f MB", "%d Mo", "placeholders", "add the original's %5.2f");
    row("width and precision may change", "%5.2f MB", "%.1f Mo", "");
    // Numbered arguments may reorder what the original consumes in sequence: here %2$d and %1$s
    // take the same two arguments as %s and %d.
    row("numbered to reorder", "%s of %d", "%2$d sur %1$s", "");
    row("numbered ones reordered", "%1$s by %2$s", "%2$s : %1$s", "");
    // %1$s twice reads the first argument twice, so the original's second %s is left unused and
    // reported as missing.
    row("argument used twice", "%s, %s", "%1$s, %1$s", "placeholders", "add the original's %s");
    // Both texts hold one %s and one %d, but without numbers the swap feeds the arguments to the
    // wrong conversions, which calls for its own message.
    row("order swapped without numbers", "%s of %d", "%d sur %s", "placeholders",
        "other arguments than the original's %s, %d");
    row("one placeholder too many", "%s", "%s %s", "placeholders", "remove %s");
    row("literal percent kept", "100%% done", "fini à 100%%", "");
    // The final lone % is prose under the rules of the rows below, so the translation lacks the
    // original's %%.
    row("literal percent lost", "%d%% done", "fini à %d%", "placeholders", "add the original's %%");
    // A percent sign followed by a blank or by the end of the text is not a conversion. These rows
    // pass even though the percent sign is alone.
    row("percent before a blank is prose", "100% sure", "sûr à 100%", "");
    row("percent and a blank in the translation", "Sure", "100 % sûr", "");
    row("percent at the end", "Progress: 100%", "Progression : 100 %", "");
    row("padding flags", "%'*10s|", "%'*10s |", "");
    row("same {name}", "Hello {name}", "Bonjour {name}", "");
    row("{name} translated", "Hello {name}", "Bonjour {nom}", "placeholders",
        "add the original's {name}; remove {nom}, which the original does not have");
    row("numbered {0}", "{0} items", "{0} éléments", "");
    row("{$x} is a variable", "Hi", "Salut {$user}", "");
    row("braces around prose", "{ see below }", "{ voir plus bas }", "");
    // In UTF-8, 0x83 is a continuation byte, so the brace after it is a real character and {x}
    // counts as a placeholder.
    row("{ as a second byte in UTF-8", "ab", "\x83{x}", "placeholders", "remove {x}");
    encoding = "Shift_JIS";
    // 0x83 0x7B is one Shift_JIS character: its second byte is no brace.
    row("{ as a second byte in Shift_JIS", "ab", "\x83{x}", "");
    encoding = "UTF-8";

    group = "variables";
    row("same variable", "Hello $name", "Bonjour $name", "");
    row("variable dropped", "Hello $name", "Bonjour", "variables", "add the original's $name");
    row("variable added in double quotes", "Price", "Prix $price", "variables", "remove $price");
    // A digit cannot start a PHP variable name, so $5 is text.
    row("dollar amount", "Costs 5", "Coûte $5", "");
    row("lone dollar", "Total: $", "Total : $ ", "");
    row("escaped dollar", "Price", "Prix \\$price", "");
    // The doubled backslash is one literal backslash, so the dollar after it still starts $dir.
    row("escaped backslash before a variable", "Path", "Chemin \\\\$dir", "variables",
        "remove $dir");
    row("braced forms", "Hi {$user} and ${friend}", "Salut {$user} et ${friend}", "");
    // ${user} and $user name the same variable, so neither text has one the other lacks.
    row("braced form of the same variable", "Hi ${user}", "Salut $user", "");
    row("braced variable added", "Hi", "Salut {$user}", "variables", "remove $user");
    // PHP takes every byte above 0x7F as part of a name.
    row("8-bit bytes after a dollar", "Price in euros", "Prix en $€", "variables");
    // In single quotes PHP interpolates nothing, so an added $price is harmless text. The
    // original's $name is still reported when dropped.
    quote = '\'';
    row("variable added in single quotes", "Price", "Prix $price", "");
    row("variable dropped in single quotes", "Hello $name", "Bonjour", "variables");
    // A quote of 0 stands for values outside a PHP literal. The variables check then reports
    // nothing added.
    quote = 0;
    row("variable added outside PHP", "Price", "Prix $price", "");
    quote = '"';

    group = "markup";
    row("same tags", "<b>Bold</b>", "<b>Gras</b>", "");
    row("tags dropped", "<b>Bold</b>", "Gras", "markup", "add the original's <b>, </b>");
    row("tags added", "Bold", "<i>Gras</i>", "markup", "remove <i>, </i>");
    // Tags are compared by name without regard to case, and <br /> matches <br>. Attributes are
    // not compared, as the next row shows.
    row("tag case and self-closing", "<B>One</B><br />two", "<b>Un</b><br>deux", "");
    row("attributes may change", "<a href=\"x\">link</a>", "<a href=\"y\" title=\"lien\">lien</a>",
        "");
    // A less-than sign followed by a digit, a blank, or a tag never closed is prose, not markup.
    row("less-than and a digit", "I <3 you", "Je t'aime", "");
    row("less-than in prose", "a < b", "a < c", "");
    row("unclosed tag is prose", "<b", "<b plus", "");
    row("same entities", "Tom &amp; Jerry", "Tom &amp; Jerry, le film", "");
    row("entity dropped", "Save&nbsp;all", "Tout enregistrer", "markup",
        "add the original's &nbsp;");
    row("unknown entity added", "Hello", "Bonjour &foo;", "markup", "remove &foo;");
    // An entity written without its semicolon gets a message naming the full form to use.
    row("entity without its semicolon", "Tom &amp; Jerry", "Tom &amp Jerry", "markup",
        "end &amp with a semicolon: &amp;");
    row("common entity without semicolon", "Copyright", "&copy 2024", "markup", "end &copy");
    row("numeric entity without semicolon", "&#39;x&#39;", "&#39y&#39;", "markup", "end &#39");
    // An ampersand not followed by a name and a semicolon is text in both texts.
    row("plain ampersand", "Tom & Jerry", "Tom & Jerry, le film", "");
    row("ampersand in a word", "R&D", "R&D interne", "");

    group = "whitespace";
    row("same blanks", " Name: ", " Nom : ", "");
    row("leading blank dropped", " Name", "Nom", "whitespace", "start with the blanks");
    row("leading blank added", "Name", " Nom", "whitespace", "remove the blanks at the start");
    row("other leading blank", " Name", "\tNom", "whitespace", "start with the same blanks");
    row("trailing blank dropped", "Name ", "Nom", "whitespace", "end with the blanks");
    row("trailing blank added", "Name", "Nom ", "whitespace", "remove the blanks at the end");
    // In the row source, "\\n" is a backslash and an n, a line break as written in the literal,
    // which counts as a trailing blank.
    row("written line break kept", "Line\\n", "Ligne\\n", "");
    row("written line break dropped", "Line\\n", "Ligne", "whitespace", "end with the blanks");
    // A doubled space is reported only when the original has none. The next row passes because
    // both texts double the space.
    row("doubled space", "Hello world", "Bonjour  monde", "whitespace", "doubled space");
    row("doubled space in both", "Hello  world", "Bonjour  monde", "");
    row("blanks only", "  ", " ", "whitespace");

    group = "punctuation";
    row("same mark", "Saved.", "Enregistré.", "");
    // Only the presence of a final mark is compared: the row "other mark" passes with "!" for "?".
    row("mark dropped", "Saved.", "Enregistré", "punctuation", "like the original's final \".\"");
    row("mark added", "Saved", "Enregistré !", "punctuation", "remove the final \"!\"");
    row("other mark", "Really?", "Vraiment !", "");
    // A blank before the final mark, as in French typography, does not hide the mark.
    row("blank before the mark", "Note:", "Remarque :", "");
    row("full-width question mark", "Sure?", "确定？", "");
    row("ideographic full stop", "Done.", "完了。", "");
    row("Arabic question mark", "Why?", "لماذا؟", "");
    row("Greek question mark", "Sure?", "Είστε σίγουροι;", "");
    row("ellipsis character and dots", "Wait…", "Attendez...", "");
    row("ellipsis entity", "Loading&hellip;", "Chargement…", "");
    // The final mark is looked for behind a closing tag, a trailing blank, or &nbsp;.
    row("mark behind a closing tag", "<b>Warning!</b>", "<b>Attention</b>", "punctuation",
        "final \"!\"");
    row("mark before a trailing blank", "Name: ", "Nom", "punctuation");
    row("no-break space after the mark", "Warning!&nbsp;", "Attention !", "");
    // A text ending in an entity's semicolon has no final mark, so the "." the translation adds is
    // reported.
    row("entity at the end is no mark", "Say &quot;hi&quot;", "Dites &quot;salut&quot;.",
        "punctuation", "remove the final \".\"");
    // The bytes of these rows are read in the row's encoding, so a single-byte or multi-byte mark
    // is recognised only there.
    encoding = "windows-1252";
    row("ellipsis in windows-1252", "Wait.", "Attendez\x85", "");
    encoding = "Shift_JIS";
    row("ideographic full stop in Shift_JIS", "Done.", "\x8a\xae\x97\xb9\x81\x42", "");
    encoding = "UTF-8";

    group = "empty";
    row("empty translation", "Hello", "", "empty", "translation is empty");
    // An empty original leaves a filled translation unreported.
    row("empty original", "", "Bonjour", "");

    group = "encoding";
    row("valid UTF-8", "Cafe", "Café", "");
    // The offset counts bytes from 1: C, a and f are bytes 1 to 3, and the invalid 0xE9 is byte 4.
    row("Latin-1 byte in UTF-8", "Cafe", "Caf\xe9", "encoding", "from byte 4 on");
    encoding = "windows-1252";
    row("the same byte in windows-1252", "Cafe", "Caf\xe9", "");
    encoding = "Shift_JIS";
    // A lead byte at the very end has no second byte, so the text is invalid. The next row's two
    // bytes form one character.
    row("a lead byte alone", "x", "ab\x81", "encoding", "not valid Shift_JIS");
    row("a whole character", "x", "\x83\x7b", "");
    // Characters the encoding cannot hold, kept as typed (keptcharacters.h): named, each once.
    encoding = "ISO-8859-1";
    // The message names each character the encoding cannot hold, each one once and in order of
    // first appearance, with the entities saving writes for them given in parentheses.
    row("a kept character", "It's", "C'est" + KeptForm(0x2019) + "s", "encoding",
        "\u2019 cannot be written in ISO-8859-1: saving writes HTML entities instead (&rsquo;)");
    row("kept characters named once each", "Price",
        KeptForm(0x20AC) + "5, " + KeptForm(0x1F600) + KeptForm(0x20AC), "encoding",
        "\u20ac, \U0001F600 cannot be written in ISO-8859-1: saving writes HTML entities instead "
        "(&euro; &#128512;)");
    row("a broken form is no kept character", "x",
        "a\x10"
        "12b",
        "");
    // The encoding stays ISO-8859-1 for the rows that follow, so a kept ellipsis still ends the
    // sentence and entities for characters that ISO-8859-1 lacks are not extra markup.
    group = "punctuation";
    row("a kept mark ends the sentence", "Wait...", "Attendez" + KeptForm(0x2026), "");
    // Written as entities, as the save writes them: the characters are text, not extra markup.
    group = "markup";
    row("entities for what ISO-8859-1 cannot hold", "It's 5 euros", "C&rsquo;est 5 &#8364;", "");
    row("an entity it could write is markup", "Cafe", "Caf&eacute;", "markup", "remove &eacute;");
    encoding = "UTF-8";
    // Back in UTF-8 the same entity is unnecessary, so it is reported as markup the original
    // lacks.
    row("no entity is needed in UTF-8", "It's", "C&rsquo;est", "markup", "remove &rsquo;");
    group = "encoding";

    group = "code";
    // These rows go through asRead, so the checker sees the code parts as the reader produced
    // them.
    row("{$x} the original lacks", "Hello", "Salut {$x}", "code", "remove {$x}, which PHP runs");
    row("{$x} in both", "Hello {$x}", "Salut {$x}", "");
    row("${x}", "Hi", "Salut ${x}", "code", "remove ${x}");
    // A ${...} nested inside braces is reported as the whole outer piece, not as two pieces.
    row("a command in ${...} in braces", "Hi", "{${system('id')}}", "code",
        "remove {${system('id')}}");
    row("a command in ${...}", "Hi", "${system('id')}", "code", "remove ${system('id')}");
    row("a method call in braces", "Hi", "Salut {$a->b()}", "code", "remove {$a->b()}");
    // The piece stops after one property name: $a->b is reported and the "()" stays text, as PHP's
    // simple interpolation reads it.
    row("a property", "Hi", "Salut $a->b()", "code", "remove $a->b,");
    row("a nullsafe property", "Hi", "Salut $a?->b", "code", "remove $a?->b,");
    // Several pieces are listed in one message, separated by commas.
    row("an array element", "Hi", "Salut $a[0] et $a[k]", "code", "remove $a[0], $a[k],");
    row("other code than the original's", "Hi {$user}", "Salut {$user->name}", "code",
        "remove {$user->name},");
    // The same piece occurring twice is named once.
    row("the same code twice, named once", "Hi", "{$x} {$x}", "code", "remove {$x}, which");
    // A brace inside a quoted key does not close the piece.
    row("a brace inside a quoted key", "Hi", "{$a['}']} x", "code", "remove {$a['}']},");
    // An unclosed piece runs to the end of the text.
    row("never closed", "Hi", "Salut {$x", "code", "remove {$x,");
    row("escaped brace", "Hi", "Salut \\{$x}", "");
    row("escaped dollar", "Hi", "Salut \\${x}", "");
    // The doubled backslash is one literal backslash, so the brace after it is not escaped.
    row("escaped backslash before braces", "Hi", "Salut \\\\{$x}", "code", "remove {$x}");
    // A blank after the brace leaves the brace as text, and $x alone is a plain variable, which
    // belongs to the variables check.
    row("brace and a blank", "Hi", "Salut { $x}", "");
    row("a lone dollar", "Total", "Total : $", "");
    // An arrow must be followed directly by a name: "->5" and "- >" do not start a property.
    row("arrow without a name", "Hi", "$a->5 et $a- >b", "");
    quote = '\'';
    row("single quotes", "Hi", "{${system('id')}}", "");
    quote = 0;
    row("outside PHP", "Hi", "{${system('id')}}", "");
    quote = '"';

    // A bracket file's value has no escapes: what would end it early is an error of its own.
    group = "brackets";
    quote = 0;
    row("brackets inside", "Price", "Prix [x] total", "");
    // The value is not quoted, so "]]" inside it would end the value at the wrong point.
    row("closing brackets inside", "Price", "Prix]] total", "brackets", "]]");
    // A final "]" runs into the closing "]]", which also ends the value early.
    row("a final bracket", "Price", "Prix [x]", "brackets", "the final ]");
    quote = '"';
    // With a double quote the same brackets are plain text, because the literal ends only at its
    // quote.
    row("PHP literals end at their quote", "Price", "Prix]] x]", "");

    group = "all";
    row("nothing special", "Open the file", "Ouvrir le fichier", "");
    // Every check compares against the original, so odd content found in both texts reports
    // nothing.
    row("translation equals its original", "100%  done <b> &amp Tom $x ",
        "100%  done <b> &amp Tom $x ", "");
    // An empty translation is reported alone; the checks that compare content are skipped.
    row("empty hides the rest", "%d files: <b>$n</b>.", "", "empty");
    row("problems in the checks' order", "%d files.", "%s fichiers", "placeholders punctuation");
    // The code check comes first, before the warnings, and then the others in their usual order.
    row("code, an error, before the warnings", "%d files.", "%s {$n} fichiers",
        "code placeholders variables punctuation");
}

void TestPhraseChecks::check()
{
    QFETCH(QByteArray, enabled);
    QFETCH(QByteArray, encoding);
    QFETCH(int, quote);
    QFETCH(QByteArray, original);
    QFETCH(QByteArray, translation);
    QFETCH(QByteArray, found);
    QFETCH(QString, messagePart);
    // The checker takes the row's encoding and the row's set of enabled checks.
    PhraseChecker checker(encoding, Only(enabled));
    std::vector<PhraseProblem> problems;
    // quote is passed as a char: a double quote, a single quote, or 0 for a value outside PHP.
    const int count = checker.Check(original, translation, char(quote), problems);
    QCOMPARE(Names(problems), found);
    QCOMPARE(count, int(problems.size()));
    // On failure, every message is printed, so a missing part can be compared with what was said.
    QVERIFY2(Messages(problems).contains(messagePart), qPrintable(Messages(problems)));
    // Problems are appended: what the list held stays.
    const int again = checker.Check(original, translation, char(quote), problems);
    QCOMPARE(again, count);
    QCOMPARE(int(problems.size()), 2 * count);
}

void TestPhraseChecks::everyCheckCanBeTurnedOff()
{
    // A translation that trips every check but empty, and a UTF-8 error for encoding.
    const QByteArray original = "%d <b>$n</b> files.";
    // {$m} as the reader holds it: a code part.
    const QByteArray translation = ReadPhpValue("\" {x}  {$m} &foo; fichiers\xff\"", {}).text;
    PhraseChecker all("UTF-8");
    std::vector<PhraseProblem> problems;
    all.Check(original, translation, '"', problems);
    QCOMPARE(Names(problems), "code placeholders variables variables markup whitespace "
                              "whitespace punctuation encoding");
    // Each pass removes one check from the full set, enabled through SetEnabled rather than the
    // constructor, and requires that this check never appear while the others may still report.
    for (int c = 0; c < PhraseCheckCount; ++c) {
        PhraseCheckSet set = PhraseCheckSet::All();
        set.Remove(PhraseCheck(c));
        PhraseChecker checker("UTF-8");
        checker.SetEnabled(set);
        problems.clear();
        checker.Check(original, translation, '"', problems);
        for (const PhraseProblem& p : problems)
            QVERIFY2(p.check != PhraseCheck(c), PhraseCheckName(p.check));
    }
    PhraseChecker none("UTF-8", PhraseCheckSet());
    problems.clear();
    // With no check enabled, even an empty translation yields a count of 0.
    QCOMPARE(none.Check(original, "", '"', problems), 0);
}

void TestPhraseChecks::names()
{
    // Each check's name converts back to the same check.
    for (int c = 0; c < PhraseCheckCount; ++c)
        QCOMPARE(PhraseCheckFromName(PhraseCheckName(PhraseCheck(c))), PhraseCheck(c));
    // Name lookup is case-sensitive and rejects the empty name, returning no value.
    QCOMPARE(PhraseCheckFromName("Placeholders"), std::nullopt);
    QCOMPARE(PhraseCheckFromName(""), std::nullopt);
    // The listing order holds every check once, so none is left out of a menu or a summary.
    PhraseCheckSet listed;
    // A check listed twice fails on its second appearance; a check never listed makes the final
    // comparison with All fail.
    for (const PhraseCheck c : PhraseChecksInOrder) {
        QVERIFY2(!listed.Contains(c), PhraseCheckName(c));
        listed.Insert(c);
    }
    QCOMPARE(listed, PhraseCheckSet::All());
}

// Through the document: only translated phrases, and variables judged by the quote the
// translation file wrote each one in.
void TestPhraseChecks::documentPhrases_data()
{
    QTest::addColumn<QByteArray>("translationLine");
    QTest::addColumn<QByteArray>("found");
    // The double-quoted define interpolates $x, which the template's "Price" does not have.
    QTest::newRow("double quotes")
        << QByteArray("define(\"_PRICE\",\"Prix $x\");") << QByteArray("variables");
    QTest::newRow("single quotes") << QByteArray("define('_PRICE','Prix $x');") << QByteArray();
    QTest::newRow("case line") << QByteArray("case \"_PRICE\": $tmp = \"Prix $x\"; break;")
                               << QByteArray("variables");
    // A bracket line's value is not PHP, so $x and {$x} report nothing here.
    QTest::newRow("bracket line") << QByteArray("[[_BRACKET]] = [[Prix $x]]") << QByteArray();
    // A translation equal to the template's text reports nothing. _MISSING never receives a
    // translation, so its %d is never compared.
    QTest::newRow("untranslated") << QByteArray("define(\"_PRICE\",\"Price\");") << QByteArray();
    QTest::newRow("code in double quotes")
        << QByteArray("define(\"_PRICE\",\"Prix {$x}\");") << QByteArray("code variables");
    QTest::newRow("code in single quotes")
        << QByteArray("define('_PRICE','Prix {$x}');") << QByteArray();
    QTest::newRow("code on a bracket line")
        << QByteArray("[[_BRACKET]] = [[Prix {$x}]]") << QByteArray();
}

void TestPhraseChecks::documentPhrases()
{
    QFETCH(QByteArray, translationLine);
    QFETCH(QByteArray, found);
    PhraseDocument doc;
    // The template is loaded before the translation is merged: the merge matches translation lines
    // to the template's phrases by name.
    doc.LoadTemplateData("<?php\n"
                         "define(\"_PRICE\",\"Price\");\n"
                         "[[_BRACKET]] = [[Price]]\n"
                         "define(\"_MISSING\",\"%d items\");\n");
    doc.MergeTranslationData(translationLine + '\n');
    PhraseChecker checker;
    std::vector<PhraseProblem> problems;
    // Every phrase is offered to the checker; only translated ones produce problems, as the
    // untranslated row and _MISSING show.
    for (int i = 0; i < doc.PhraseCount(); ++i)
        checker.CheckPhrase(doc, i, problems);
    QCOMPARE(Names(problems), found);
}

// Values that are PHP source rather than one literal: what in them runs when PHP reads them.
void TestPhraseChecks::codeInExpressions_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("code"); // the pieces found, joined by " | "
    QTest::newRow("a call") << QByteArray("'a' . system('id')") << QByteArray("system('id')");
    QTest::newRow("backticks") << QByteArray("'a' . `id`") << QByteArray("`id`");
    QTest::newRow("calls inside literals are text")
        << QByteArray("'system(1)' . \"`id`\"") << QByteArray();
    QTest::newRow("an escaped quote stays in its literal")
        << QByteArray("'it\\'s' . exec(\"ls\")") << QByteArray("exec(\"ls\")");
    QTest::newRow("a bracket inside a literal argument")
        << QByteArray("strtoupper( 'a)b' ) . 'c'") << QByteArray("strtoupper( 'a)b' )");
    QTest::newRow("namespaced and variable functions")
        << QByteArray("\\ns\\f($x) . $g('y')") << QByteArray("\\ns\\f($x) | $g('y')");
    // For a method call only the call itself is the piece, without the "$o->" before it.
    QTest::newRow("a method") << QByteArray("$o->m(1)") << QByteArray("m(1)");
    // Only the double-quoted literal interpolates; the {$b} in single quotes is text.
    QTest::newRow("interpolation in a double-quoted literal")
        << QByteArray("\"x{$a}\" . 'y{$b}'") << QByteArray("{$a}");
    // array() is recognised regardless of case and builds a value, so it is not reported as a
    // call.
    QTest::newRow("array() builds a value") << QByteArray("ARRAY(1, 2)") << QByteArray();
    QTest::newRow("constants and operators") << QByteArray("PREFIX . \"x\" . 2") << QByteArray();
}

void TestPhraseChecks::codeInExpressions()
{
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, code);
    std::vector<QByteArrayView> found;
    // The Expression form treats the value as PHP source and collects the pieces that run.
    FindPhpCode(value, PhpValueForm::Expression, found);
    QList<QByteArray> pieces;
    for (const QByteArrayView piece : found)
        pieces << piece.toByteArray();
    QCOMPARE(pieces.join(" | "), code);
    found.clear();
    // Read as one single-quoted literal, the same value runs nothing, whatever it contains.
    FindPhpCode(value, PhpValueForm::SingleQuoted, found);
    QVERIFY(found.empty());
}

// PHP judges: each translation is saved as the editor saves it and included by PHP with an
// object in scope whose property, method and element reads run a marker command. The check
// must flag exactly the values for which the marker runs. The object's conversion to text runs
// nothing: a plain variable is the variables check's, not code.
void TestPhraseChecks::codeAsPhpRunsIt_data()
{
    QTest::addColumn<QByteArray>("line"); // the translation file's line for _V
    QTest::addColumn<bool>("runs");
    // RUN stands for a command that prints the marker, which its own text does not hold.
    const auto define = [](const char* quote, const char* v) {
        // The name and the value share one quote character, so the produced line is a complete
        // define with either quote.
        return "define(" + QByteArray(quote) + "_V" + quote + ',' + quote +
               QByteArray(v).replace("RUN", "system('echo pwned | tr a-z A-Z')") + quote + ");";
    };
    const auto value = [&](const char* v) { return define("\"", v); };
    QTest::newRow("{${...}}") << value("a {${RUN}} b") << true;
    QTest::newRow("${...}") << value("${RUN}") << true;
    // A blank after the outer brace stops the complex syntax, but the ${...} inside still runs.
    QTest::newRow("{ ${...}}: the blank guards only the brace") << value("{ ${RUN}}") << true;
    QTest::newRow("backslash before the brace") << value("\\{${RUN}}") << true;
    QTest::newRow("escaped backslash before the brace") << value("\\\\{${RUN}}") << true;
    QTest::newRow("backslash before the $") << value("\\${RUN}") << false;
    // With the backslash inside the brace, the dollar is escaped and nothing runs.
    QTest::newRow("backslash inside the brace") << value("{\\${RUN}}") << false;
    QTest::newRow("property") << value("Salut $a->b()") << true;
    QTest::newRow("nullsafe property") << value("Salut $a?->b") << true;
    QTest::newRow("element") << value("Salut $a[0]") << true;
    QTest::newRow("method in braces") << value("Salut {$a->b()}") << true;
    QTest::newRow("escaped property") << value("Salut \\$a->b") << false;
    // The blank breaks the property, leaving $a alone, which converts through __toString and runs
    // nothing.
    QTest::newRow("plain variable") << value("Salut $a ->b") << false;
    QByteArray single = define("'", "{${RUN}}");
    // Inside a single-quoted literal, the command's own quotes must be escaped for the saved line
    // to parse at all.
    single.replace("('echo pwned | tr a-z A-Z')", "(\\'echo pwned | tr a-z A-Z\\')");
    QTest::newRow("single quotes") << single << false;
}

void TestPhraseChecks::codeAsPhpRunsIt()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, runs);
    // Without a php executable, the row is skipped rather than failed, because nothing can show
    // what PHP runs.
    const QString php = QStandardPaths::findExecutable(QStringLiteral("php"));
    if (php.isEmpty())
        QSKIP("php is not installed (Debian's php-cli): PHP cannot judge the values");
    PhraseDocument doc;
    doc.LoadTemplateData("<?php\ndefine(\"_V\",\"Hello\");\n");
    doc.MergeTranslationData("<?php\n" + line + '\n');
    // The merged line must count as a translation; otherwise the checker would ignore the phrase
    // and the comparison would prove nothing.
    QCOMPARE(doc.PhraseState(0), TranslationState::tsTranslated);
    QTemporaryDir dir;
    const QString saved = dir.filePath(QStringLiteral("fr.php"));
    // The file is written exactly as BuildTranslationFile makes it, so PHP reads the same bytes
    // the editor would save.
    QFile file(saved);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(doc.BuildTranslationFile());
    file.close();

    // The anonymous object answers property reads, method calls and element reads by running the
    // command. include takes the saved path from $argv[1], which follows "--", and the bracketed
    // echo of _V proves the file was included and the constant defined.
    const QString script =
        QStringLiteral("$a = new class implements ArrayAccess {"
                       "  function __get($n) { system('echo PWNED'); return 'p'; }"
                       "  function __call($n, $args) { system('echo PWNED'); return 'm'; }"
                       "  function offsetGet($o): mixed { system('echo PWNED'); return 'e'; }"
                       "  function offsetExists($o): bool { return true; }"
                       "  function offsetSet($o, $v): void {}"
                       "  function offsetUnset($o): void {}"
                       "  function __toString(): string { return 'A'; }"
                       "};"
                       "include $argv[1]; echo '[', _V, ']';");
    QProcess p;
    // -n starts PHP without an ini file, so no local configuration changes how the file is read.
    p.start(php, {QStringLiteral("-n"), QStringLiteral("-r"), script, QStringLiteral("--"), saved});
    QVERIFY(p.waitForFinished(60000));
    const QByteArray out = p.readAllStandardOutput();
    // A zero exit code and the opening bracket show that the include worked. Otherwise, standard
    // output and standard error are printed together.
    QVERIFY2(p.exitCode() == 0 && out.contains('['), (out + p.readAllStandardError()).constData());
    QCOMPARE(out.contains("PWNED"), runs);

    PhraseChecker checker;
    std::vector<PhraseProblem> problems;
    // The same document is checked, so the flag is judged on the value PHP has just run.
    checker.CheckPhrase(doc, 0, problems);
    const bool flagged = std::any_of(problems.begin(), problems.end(), [](const PhraseProblem& x) {
        return x.check == PhraseCheck::Code;
    });
    // The code check must flag a value exactly when PHP ran the marker, neither more nor less
    // often.
    QVERIFY2(flagged == runs, qPrintable(Messages(problems)));
}

QTEST_GUILESS_MAIN(TestPhraseChecks)
#include "tst_phrasechecks.moc"
