// Characters an encoding cannot hold: kept in the stored bytes, read back by TextCodec, and
// written as HTML entities.
#include "keptcharacters.h"
#include "textcodec.h"

#include <QTest>

class TestKeptCharacters : public QObject
{
    Q_OBJECT
private slots:
    void keptAndReadBack_data();
    void keptAndReadBack();
    void malformedFormsAreTheirBytes_data();
    void malformedFormsAreTheirBytes();
    void entities_data();
    void entities();
};

void TestKeptCharacters::keptAndReadBack_data()
{
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("upper"); // the stored bytes upper-cased, read back
    QTest::newRow("quote and euro in ISO-8859-1")
        << QByteArray("ISO-8859-1") << QString::fromUtf8("It’s 5 €, café")
        << "It" + KeptForm(0x2019) + "s 5 " + KeptForm(0x20AC) + ", caf\xe9"
        << QString::fromUtf8("IT’S 5 €, CAFÉ");
    QTest::newRow("Cyrillic in windows-1252")
        << QByteArray("windows-1252") << QString::fromUtf8("Да!")
        << KeptForm(0x414) + KeptForm(0x430) + '!' << QString::fromUtf8("Да!");
    // After a character whose second byte is 0x5C, and before ASCII that a lead byte could take.
    QTest::newRow("emoji in Shift_JIS")
        << QByteArray("Shift_JIS") << QString::fromUtf8("表😀A")
        << QByteArray("\x95\x5c") + KeptForm(0x1F600) + 'A' << QString::fromUtf8("表😀A");
    QTest::newRow("nothing kept in UTF-8")
        << QByteArray("UTF-8") << QString::fromUtf8("’😀")
        << QByteArray("\xe2\x80\x99\xf0\x9f\x98\x80") << QString::fromUtf8("’😀");
    // No encoding writes half a surrogate pair: it is stored as the character it stands for.
    QTest::newRow("a lone surrogate") << QByteArray("windows-1252") << QString(QChar(0xD83D))
                                      << KeptForm(0xFFFD) << QString(QChar::ReplacementCharacter);
}

void TestKeptCharacters::keptAndReadBack()
{
    QFETCH(QByteArray, encoding);
    QFETCH(QString, text);
    QFETCH(QByteArray, stored);
    QFETCH(QString, upper);
    const TextCodec codec(encoding);
    QCOMPARE(codec.Encode(text), stored);
    // What no encoding writes comes back as the replacement character; the rest as typed.
    const QString back =
        text.size() == 1 && text[0].isSurrogate() ? QString(QChar::ReplacementCharacter) : text;
    QCOMPARE(codec.ToUnicode(stored), back);
    QCOMPARE(codec.ToUnicode(codec.UpperCase(stored)), upper);
    // Strictly, the encoding still cannot write what it keeps.
    QCOMPARE(codec.FromUnicode(text).has_value(), !HasKeptCharacters(stored));
}

void TestKeptCharacters::malformedFormsAreTheirBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("never closed") << QByteArray("a\x10"
                                                "8217");
    QTest::newRow("no digits") << QByteArray("\x10\x11");
    QTest::newRow("a leading zero") << QByteArray("\x10"
                                                  "08217\x11");
    QTest::newRow("a surrogate") << QByteArray("\x10"
                                               "55357\x11");
    QTest::newRow("beyond Unicode") << QByteArray("\x10"
                                                  "1114112\x11");
    QTest::newRow("eight digits") << QByteArray("\x10"
                                                "00008217\x11");
    QTest::newRow("a blank inside") << QByteArray("\x10"
                                                  "82 17\x11");
}

// Bytes that only look like a kept character are the bytes they are: shown, written and
// searched as such.
void TestKeptCharacters::malformedFormsAreTheirBytes()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(!HasKeptCharacters(bytes));
    QCOMPARE(KeptAsEntities(bytes), bytes);
    QCOMPARE(TextCodec("windows-1252").ToUnicode(bytes), QString::fromLatin1(bytes));
}

void TestKeptCharacters::entities_data()
{
    QTest::addColumn<uint>("character");
    QTest::addColumn<QByteArray>("entity");
    QTest::newRow("right single quote") << 0x2019u << QByteArray("&rsquo;");
    QTest::newRow("euro") << 0x20ACu << QByteArray("&euro;");
    QTest::newRow("Latin-1 letter") << 0xE9u << QByteArray("&eacute;");
    QTest::newRow("no-break space") << 0xA0u << QByteArray("&nbsp;");
    QTest::newRow("last of the table") << 0x2666u << QByteArray("&diams;");
    QTest::newRow("Greek capital") << 0x3A9u << QByteArray("&Omega;");
    QTest::newRow("Cyrillic: no name") << 0x416u << QByteArray("&#1046;");
    QTest::newRow("beyond the first plane") << 0x1F600u << QByteArray("&#128512;");
    // HTML5 gave &rang; another character than HTML 4 did: the number says which one is meant.
    QTest::newRow("angle bracket named otherwise since") << 0x232Au << QByteArray("&#9002;");
}

void TestKeptCharacters::entities()
{
    QFETCH(uint, character);
    QFETCH(QByteArray, entity);
    QCOMPARE(HtmlEntity(char32_t(character)), entity);
    QCOMPARE(EntityCharacter(entity), std::optional<char32_t>(char32_t(character)));
    QCOMPARE(KeptAsEntities("<" + KeptForm(char32_t(character)) + ">"), "<" + entity + ">");
}

QTEST_GUILESS_MAIN(TestKeptCharacters)
#include "tst_keptcharacters.moc"
