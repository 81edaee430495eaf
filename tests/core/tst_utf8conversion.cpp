// A document converted to UTF-8: what PHP reads from the file saved after it is what the
// translator saw, in UTF-8, in every layout; and the conversion can be taken back whole. Also the
// writer's side of kept characters: a document that holds them never writes them as they are
// stored. Skipped with a message where php is not installed.
#include "../support/fixture.h"
#include "../support/phpjudge.h"
#include "encodingdetect.h"
#include "keptcharacters.h"
#include "phrasedocument.h"
#include "textcodec.h"
#include "utf8conversion.h"

#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Values = QList<std::pair<QByteArray, QString>>;

// The typed texts: phrase key and text.
using Typed = QList<std::pair<QByteArray, QString>>;

const SaveLayout Layouts[] = {SaveLayout::Template, SaveLayout::Lines, SaveLayout::Translation};

} // namespace

class TestUtf8Conversion : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void savedAfterConversion_data();
    void savedAfterConversion();
    void declarations_data();
    void declarations();
    void keptCharactersAreWrittenAsEntities();
};

void TestUtf8Conversion::initTestCase()
{
    if (PhpProgram().isEmpty())
        QSKIP("php is not installed (Debian's php-cli): written files are not checked by PHP");
}

void TestUtf8Conversion::savedAfterConversion_data()
{
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QByteArray>("templ");
    QTest::addColumn<QByteArray>("translation");
    QTest::addColumn<Typed>("typed");
    QTest::addColumn<Values>("values"); // what PHP reads from every layout after the conversion

    // 8-bit bytes outside values (the comments), in a missing phrase's template text, an escape
    // of a high byte in double quotes, an obsolete phrase, a meta text's charset, and a typed
    // character ISO-8859-1 cannot hold.
    QTest::newRow("ISO-8859-1")
        << QByteArray("ISO-8859-1")
        << QByteArray("<?php\n// Mod\xe8le anglais\ndefine('_CHARSET','ISO-8859-1');\n"
                      "define('_HELLO','Hello');\n"
                      "define('_META','<meta http-equiv=\"Content-Type\" "
                      "content=\"text/html; charset=iso-8859-1\">');\n"
                      "define('_HOME',\"Home\");\ndefine('_MISSING','Missing \xa9');\n")
        << QByteArray("<?php\n// Traduction fran\xe7"
                      "aise\ndefine('_CHARSET','ISO-8859-1');\n"
                      "define('_HELLO','Bonjour');\n"
                      "define('_META','<meta http-equiv=\"Content-Type\" "
                      "content=\"text/html; charset=iso-8859-1\">');\n"
                      "define('_HOME',\"Accueil \\xe0 la maison\");\n"
                      "define('_OLD','Obsol\xe8te');\n")
        << Typed{{"_HELLO", QString::fromUtf8("Bonjour à tous ’")}}
        << Values{{"_CHARSET", "UTF-8"},
                  {"_HELLO", QString::fromUtf8("Bonjour à tous ’")},
                  {"_META", "<meta http-equiv=\"Content-Type\" content=\"text/html; "
                            "charset=UTF-8\">"},
                  {"_HOME", QString::fromUtf8("Accueil à la maison")},
                  {"_MISSING", QString::fromUtf8("Missing ©")},
                  {"_OLD", QString::fromUtf8("Obsolète")}};
    // A double-byte encoding whose second bytes include the backslash: 表 is 0x95 0x5C, which
    // PHP reads as a backslash escaping the quote after it unless another one escapes it; in a
    // comment, ソ (0x83 0x5C) needs none.
    QTest::newRow("Shift_JIS")
        << QByteArray("Shift_JIS")
        << QByteArray("<?php\ndefine('_CHARSET','Shift_JIS');\ndefine('_TABLE','Table');\n"
                      "define('_YES','Yes');\n")
        << QByteArray("<?php\n// \x83\x5c\x93\xfa\x96\x7b\x8c\xea\n"
                      "define('_CHARSET','Shift_JIS');\ndefine('_TABLE','\x95\x5c\x5c');\n")
        << Typed{{"_YES", QString::fromUtf8("はい😀")}}
        << Values{{"_CHARSET", "UTF-8"},
                  {"_TABLE", QString::fromUtf8("表")},
                  {"_YES", QString::fromUtf8("はい😀")}};
}

void TestUtf8Conversion::savedAfterConversion()
{
    QFETCH(QByteArray, encoding);
    QFETCH(QByteArray, templ);
    QFETCH(QByteArray, translation);
    QFETCH(Typed, typed);
    QFETCH(Values, values);
    const TextCodec codec(encoding);
    PhraseDocument doc;
    doc.SetTextEncoding(codec.LeadBytes());
    doc.LoadTemplateData(templ);
    doc.MergeTranslationData(translation);
    for (const auto& [key, text] : typed)
        QVERIFY(doc.CommitTranslation(*doc.FindKey(key), codec.Encode(text)));
    QList<QByteArray> before;
    for (const SaveLayout layout : Layouts) {
        doc.SetLayout(layout);
        before << doc.BuildTranslationFile();
    }
    doc.SetModified(false);

    PhraseStore old = doc.ConvertToUtf8(codec);
    QVERIFY(doc.Modified());
    for (const auto& [key, text] : typed)
        QCOMPARE(QString::fromUtf8(doc.PhraseTranslation(*doc.FindKey(key))), text);
    QTemporaryDir dir;
    for (const SaveLayout layout : Layouts) {
        doc.SetLayout(layout);
        const QByteArray file = doc.BuildTranslationFile();
        const QString what =
            QStringLiteral("layout %1:\n").arg(int(layout)) + QString::fromUtf8(file);
        QVERIFY2(IsValidUtf8(file), qPrintable(what));
        const QString path =
            WriteFixture(dir, QStringLiteral("lang-%1.php").arg(int(layout)), file);
        QByteArray said;
        const auto judged = JudgeWithPhp(path, &said);
        QVERIFY2(judged, qPrintable(what + QString::fromUtf8(said)));
        for (const auto& [key, text] : values)
            QVERIFY2(judged->value(QString::fromLatin1(key)).toString() == text,
                     qPrintable(what + QString::fromUtf8(said)));
        // The file declares what it is now.
        QCOMPARE(DetectFileEncoding(file, QLocale::c()).name, QByteArray("UTF-8"));
    }

    // Taken back, the document writes what it wrote before, byte for byte.
    doc.ReplaceStore(std::move(old));
    for (int i = 0; i < 3; ++i) {
        doc.SetLayout(Layouts[i]);
        QCOMPARE(doc.BuildTranslationFile(), before[i]);
    }
}

void TestUtf8Conversion::declarations_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("converted");
    QTest::newRow("a charset constant")
        << QByteArray("_CHARSET") << QByteArray("iso-8859-1") << QByteArray("UTF-8");
    QTest::newRow("an _ISO constant")
        << QByteArray("_ISO") << QByteArray("windows-1251") << QByteArray("UTF-8");
    QTest::newRow("an array's charset")
        << QByteArray("$lang['charset']") << QByteArray("KOI8-R") << QByteArray("UTF-8");
    QTest::newRow("charset= in an _ISO constant")
        << QByteArray("_ISO") << QByteArray("charset=iso-8859-2") << QByteArray("charset=UTF-8");
    QTest::newRow("a meta text") << QByteArray("_HEAD")
                                 << QByteArray("<meta charset=\"windows-1252\"><b>")
                                 << QByteArray("<meta charset=\"UTF-8\"><b>");
    QTest::newRow("UTF-8 already")
        << QByteArray("_CHARSET") << QByteArray("utf-8") << QByteArray("utf-8");
    QTest::newRow("another key's encoding name")
        << QByteArray("_LANGUAGE") << QByteArray("windows-1251") << QByteArray("windows-1251");
    QTest::newRow("a longer key") << QByteArray("_CHARSET_NOTE") << QByteArray("iso-8859-1")
                                  << QByteArray("iso-8859-1");
    QTest::newRow("prose naming a charset")
        << QByteArray("_HELP") << QByteArray("Use the charset windows-1251 here")
        << QByteArray("Use the charset windows-1251 here");
}

void TestUtf8Conversion::declarations()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, converted);
    QCOMPARE(PhraseDeclaringUtf8(key, text), converted);
}

// However a kept character came into the store, the writer gives its entity, in every layout;
// PHP reads the entity.
void TestUtf8Conversion::keptCharactersAreWrittenAsEntities()
{
    const TextCodec latin1("ISO-8859-1");
    PhraseDocument doc;
    doc.LoadTemplateData("<?php\ndefine('_A','It is');\n$lang['b'] = \"Price\";\n");
    doc.MergeTranslationData("<?php\ndefine('_A','C\\'est');\n$lang['b'] = \"Prix\";\n");
    QVERIFY(doc.CommitTranslation(0, latin1.Encode(QString::fromUtf8("C’est"))));
    QVERIFY(doc.CommitTranslation(1, latin1.Encode(QString::fromUtf8("5 € 😀"))));
    QCOMPARE(doc.PhrasesWithKeptCharacters(), QList<int>({0, 1}));
    QTemporaryDir dir;
    for (const SaveLayout layout : Layouts) {
        doc.SetLayout(layout);
        const QByteArray file = doc.BuildTranslationFile();
        QVERIFY2(!file.contains(KeptOpen), file.constData());
        const QString path =
            WriteFixture(dir, QStringLiteral("lang-%1.php").arg(int(layout)), file);
        QByteArray said;
        const auto judged = JudgeWithPhp(path, &said);
        QVERIFY2(judged, said.constData());
        QCOMPARE(judged->value("_A").toString(), QString("C&rsquo;est"));
        QCOMPARE(judged->value("$lang['b']").toString(), QString("5 &euro; &#128512;"));
    }
}

QTEST_GUILESS_MAIN(TestUtf8Conversion)
#include "tst_utf8conversion.moc"
