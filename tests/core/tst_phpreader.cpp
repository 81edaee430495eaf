// The reader of language files' statements, and values written back, with PHP as the judge of
// what the written code means.
#include "phpreader.h"
#include "phpvalue.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <stdexcept>

namespace {

// Every phrase read, as "line:key=text" (line from 0), joined by '|'.
QByteArray Phrases(const QByteArray& file)
{
    // Phrases are collected in the order the callback sees them. Each value's source is sliced out
    // by its byte range.
    QByteArrayList out;
    ReadPhpPhrases(file, {}, [&](const PhpStatement& s) {
        const QByteArrayView code =
            QByteArrayView(file).sliced(s.valueBegin, s.valueEnd - s.valueBegin);
        // Bracket-line values are not PHP literals, so they are kept as raw bytes. Every other
        // value is decoded by ReadPhpValue, which wraps code parts between bytes 0x0E and 0x0F.
        const QByteArray text =
            s.kind == PhraseLineKind::lkBracket ? code.toByteArray() : ReadPhpValue(code, {}).text;
        out << QByteArray::number(s.line) + ':' + s.key.toByteArray() + '=' + text;
    });
    return out.join('|');
}

QString Php()
{
    // This is empty when php is not on the search path; valuesWrittenBack skips on that.
    return QStandardPaths::findExecutable(QStringLiteral("php"));
}

// What PHP makes of an expression, in hexadecimal; empty with a failure when PHP refuses it.
QByteArray PhpValueOf(const QByteArray& code)
{
    // The -n flag runs PHP without any php.ini, and -r runs the script given. The script defines
    // K, $name and $a, so rows may name them: for example 'Hello ' . $name . '!' evaluates to
    // Hello N!. bin2hex turns the value into plain hex, so line breaks and other bytes compare
    // exactly.
    QProcess php;
    php.start(Php(), {QStringLiteral("-n"), QStringLiteral("-r"),
                      QStringLiteral("define('K', 'k'); $name = 'N'; $a = ['x' => 'X', 0 => 'Z'];"
                                     "echo bin2hex(") +
                          QString::fromLatin1(code) + QStringLiteral(");")});
    php.waitForFinished(30000);
    // A non-zero exit returns PHP's messages instead of hex, so a QCOMPARE failure prints why PHP
    // refused the code.
    if (php.exitCode() != 0)
        return "refused: " + php.readAllStandardOutput() + php.readAllStandardError();
    return php.readAllStandardOutput();
}

} // namespace

class TestPhpReader : public QObject
{
    Q_OBJECT
private slots:
    void phrases_data();
    void phrases();
    void largeFile_data();
    void largeFile();
    void largeFileStoppedEarly();
    void valuesWrittenBack_data();
    void valuesWrittenBack();
};

void TestPhpReader::phrases_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("define spellings")
        << QByteArray("<?php\n@define('_A', 'a');\n\\define(\"_B\", \"b\");\nDEFINE('_C','c');\n"
                      "if (!defined('_D')) { if (!defined('_D')) define('_D', 'd'); }\n")
        << QByteArray("1:_A=a|2:_B=b|3:_C=c|4:_D=d");
    QTest::newRow("comments, strings and inline text hold no phrase")
        << QByteArray("define('_X','x');\n<?php\n/* define('_A','old'); */\n// define('_B','b');\n"
                      "# define('_C','c');\n$s = \"define('_D','d')\";\ndefined('_V') or die();\n"
                      "define('_A', 'new'); ?>\ndefine('_E','e');\n")
        << QByteArray("5:$s=define('_D','d')|7:_A=new");
    // The heredoc's closing marker is indented 4 spaces, so those 4 are cut from each line: "
    // bye" becomes "  bye". Concatenated, interpolated and constant parts come back marked as
    // code.
    QTest::newRow("values over lines and in parts")
        << QByteArray("<?php\ndefine('_M', 'one\ntwo');\ndefine('_C', 'Hello ' . $name . '!');\n"
                      "define('_I', \"Hi $name\");\ndefine('_K', _B);\n"
                      "$lang['mail'] = <<<EOT\n    Dear {NAME},\n      bye\n    EOT;\n")
        << QByteArray("1:_M=one\ntwo|3:_C=Hello \x0e$name\x0f!|4:_I=Hi \x0e\"$name\"\x0f|"
                      "5:_K=\x0e_B\x0f|6:$lang['mail']=Dear {NAME},\n  bye");
    // The key '17' reads as the integer 17, so the following $txt[] gets 18. $GLOBALS['l'] is
    // keyed as $l. In array(1 => 'd', 'e'), 'e' takes 2. Returned arrays are keyed "return", and
    // the unkeyed nested ['h'] becomes [0][0].
    QTest::newRow("arrays and keys as PHP reads them")
        << QByteArray("<?php\n$txt['17'] = 'a';\n$txt[] = 'b';\n$GLOBALS['l']['x'] = 'c';\n"
                      "$LANG01 = array(1 => 'd', 'e');\n$lang = array_merge($lang, ['k' => ['n' => "
                      "'f']]);\n"
                      "return ['it\\'s' => 'g', 'plural' => 'one|many', ['h']];\n")
        << QByteArray("1:$txt[17]=a|2:$txt[18]=b|3:$l['x']=c|4:$LANG01[1]=d|4:$LANG01[2]=e|"
                      "5:$lang['k']['n']=f|6:return['it\\'s']=g|6:return['plural']=one|many|"
                      "6:return[0][0]=h");
    // Repeated .= appends get distinct keys: the first is "$l['a'] .=" and the second "$l['a'] .=
    // 2". One const statement gives two phrases. case 7 gives none, and strtolower('No') is keyed
    // by its argument No.
    QTest::newRow("appends, constants and cases")
        << QByteArray(
               "<?php\n$l['a'] = 'x';\n$l['a'] .= 'y';\n$l['a'] .= 'z';\nconst A = 'p', B = 'q';\n"
               "function t($k) { $tmp = $k; switch ($k) {\ncase 'Yes': $tmp = 'Oui'; break;\n"
               "case 7: $tmp = 'sept'; break;\ncase strtolower('No'): $msg = 'Non';\n} return "
               "$tmp; }\n")
        << QByteArray("1:$l['a']=x|2:$l['a'] .==y|3:$l['a'] .= 2=z|4:A=p|4:B=q|6:Yes=Oui|8:No=Non");
    QTest::newRow("a file without an open tag, with bracket lines")
        << QByteArray("define('_A','a');\n[[Don't]] = [[Pas]]\ndefine('_B','b');\n")
        << QByteArray("0:_A=a|1:Don't=Pas|2:_B=b");
}

void TestPhpReader::phrases()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, expected);
    QCOMPARE(Phrases(file), expected);
}

void TestPhpReader::largeFile_data()
{
    QTest::addColumn<bool>("openTag");
    QTest::newRow("a PHP file") << true;
    QTest::newRow("a file without an open tag, one run of code") << false;
}

// A file large enough to be lexed on a second thread while its statements are read: every
// phrase comes, in order, whichever block of tokens its statement's tokens travel in.
void TestPhpReader::largeFile()
{
    QFETCH(bool, openTag);
    QByteArray file = openTag ? "<?php\n" : "";
    QByteArrayList expected;
    int line = openTag ? 1 : 0;
    // The loop grows the file past twice the read-ahead size, so statements fall in more than one
    // block of tokens.
    for (int i = 0; file.size() < 2 * PhpReadAheadBytes; ++i, ++line) {
        const QByteArray n = QByteArray::number(i);
        const QByteArray at = QByteArray::number(line) + ':';
        switch (i % 4) {
        case 0:
            // The trailing comment holds the number too, so comment tokens travel in the blocks
            // alongside the phrase tokens.
            file += "define('_K" + n + "', 'v" + n + "'); // " + n + "\n";
            expected << at + "_K" + n + "=v" + n;
            break;
        case 1:
            file += "$lang['k" + n + "'] = \"w" + n + "\";\n";
            expected << at + "$lang['k" + n + "']=w" + n;
            break;
        case 2:
            file += "/* " + n + " */ $a = ['e" + n + "' => 'x" + n + "', 'y'];\n";
            // $a is assigned anew on each such line, so its unkeyed 'y' is always index 0.
            expected << at + "$a['e" + n + "']=x" + n << at + "$a[0]=y";
            break;
        default:
            // Each heredoc spans three lines, hence line += 2 on top of the loop's ++line. Its
            // two-space indent is stripped by the closing marker's indent.
            file += "$h" + n + " = <<<EOT\n  h" + n + "\n  EOT;\n";
            expected << at + "$h" + n + "=h" + n;
            line += 2;
        }
    }
    QCOMPARE(Phrases(file), expected.join('|'));
}

// A reader whose caller stops it part-way through a large file (a callback that throws) leaves
// the thread lexing ahead of it stopped, not waiting for tokens no one takes.
void TestPhpReader::largeFileStoppedEarly()
{
    QByteArray file = "<?php\n";
    // At four times the read-ahead size, the lexer still has input left when the reader stops.
    while (file.size() < 4 * PhpReadAheadBytes)
        file += "$lang['key'] = 'value';\n";
    // A stop at 0 throws on the first phrase; a stop at 5000 throws part-way through the file.
    for (const int stopAt : {0, 5000}) {
        int seen = 0;
        bool stopped = false;
        try {
            ReadPhpPhrases(file, {}, [&](const PhpStatement&) {
                // seen is incremented before the throw, so after stopping it is stopAt + 1.
                if (seen++ == stopAt)
                    throw std::runtime_error("stop");
            });
        } catch (const std::runtime_error&) {
            stopped = true;
        }
        QVERIFY(stopped);
        QCOMPARE(seen, stopAt + 1);
    }
}

void TestPhpReader::valuesWrittenBack_data()
{
    QTest::addColumn<QByteArray>("code");  // a value as a file has it
    QTest::addColumn<QByteArray>("typed"); // a text form the translator gives it instead
    QTest::addColumn<QByteArray>("meant"); // what PHP must read from the written value
    QTest::newRow("single quotes")
        << QByteArray("'Hello'") << QByteArray("It's \\ done") << QByteArray("It's \\ done");
    QTest::newRow("double quotes, escapes kept")
        << QByteArray("\"Hello\\n\"") << QByteArray("Line\\none \"q\"")
        << QByteArray("Line\none \"q\"");
    QTest::newRow("typed interpolation stays text")
        << QByteArray("\"Hello\"") << QByteArray("$name {$name} ${name} \\u{zz}")
        << QByteArray("$name {$name} ${name} \\u{zz}");
    // The concatenation part kept between the markers is written back as code, so PHP evaluates
    // $name: Salut N !.
    QTest::newRow("concatenation keeps its code")
        << QByteArray("'Hello ' . $name . '!'") << QByteArray("Salut \x0e$name\x0f !")
        << QByteArray("Salut N !");
    // Each marked part is a double-quoted interpolation, written back as code; PHP gives X et N.
    QTest::newRow("interpolation keeps its code")
        << QByteArray("\"Hi $name, {$a['x']}\"")
        << QByteArray("\x0e\"{$a['x']}\"\x0f et \x0e\"$name\"\x0f") << QByteArray("X et N");
    // Code that stood inside the string is followed here by plain text, and both must still read
    // as one value: Nabc.
    QTest::newRow("code moved out of a string") << QByteArray("\"Hi $name\"")
                                                << QByteArray("\x0e\"$name\"\x0f"
                                                              "abc")
                                                << QByteArray("Nabc");
    QTest::newRow("heredoc with its marker")
        << QByteArray("<<<EOT\n  Dear,\n    bye\n  EOT") << QByteArray("Cher $x,\nadieu")
        << QByteArray("Cher $x,\nadieu");
    QTest::newRow("nowdoc") << QByteArray("<<<'EOT'\nraw $x\nEOT") << QByteArray("brut $y \\n")
                            << QByteArray("brut $y \\n");
    // A typed line equal to the marker EOT must not end the heredoc early.
    QTest::newRow("a line of the heredoc's marker")
        << QByteArray("<<<EOT\nA\nEOT") << QByteArray("one\nEOT\ntwo")
        << QByteArray("one\nEOT\ntwo");
    // A value that is only a constant is kept as code, so PHP reads it as k.
    QTest::newRow("constant only") << QByteArray("K") << QByteArray("\x0eK\x0f") << QByteArray("k");
}

// The value read and written back unchanged gives PHP's own value; a typed text written in its
// place reads in PHP as the translator meant it.
void TestPhpReader::valuesWrittenBack()
{
    QFETCH(QByteArray, code);
    QFETCH(QByteArray, typed);
    QFETCH(QByteArray, meant);
    if (Php().isEmpty())
        QSKIP("php is not installed (Debian's php-cli): PHP cannot judge the values");
    const PhpValue value = ReadPhpValue(code, {});
    // The layout is taken from the value read, so both writes use the same shape, quote, marker
    // and indent as the file.
    PhpValueLayout layout;
    layout.shape = value.shape;
    layout.interpolated = value.interpolated;
    layout.marker = value.marker;
    layout.indent = value.indent;
    QByteArray again;
    AppendPhpValue(again, value.text, value.quote, layout);
    // Writing the decoded text back unchanged must give PHP's own value, compared hex to hex.
    QCOMPARE(PhpValueOf(again), PhpValueOf(code));
    QByteArray written;
    AppendPhpValue(written, typed, value.quote, layout);
    // PHP's hex output is decoded before comparing with meant, so a failure shows readable bytes.
    QCOMPARE(QByteArray::fromHex(PhpValueOf(written)), meant);
}

QTEST_GUILESS_MAIN(TestPhpReader)
#include "tst_phpreader.moc"
