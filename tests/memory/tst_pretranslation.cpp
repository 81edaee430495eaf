// Pre-translation of a small shop pair from a memory in a real SQLite file.
#include "memoryfixture.h"
#include "phrasedocument.h"
#include "pretranslation.h"
#include "textcodec.h"

class TestPreTranslation : public QObject
{
    Q_OBJECT
private slots:
    void fillsWhatTheMemoryKnows_data();
    void fillsWhatTheMemoryKnows();
    void aMemoryTextNeverBecomesCode();
    void stopsWhenAsked();
};

namespace {

// A template and a translation of a shop: _SAVE missing, _LOGOUT and _SHIPPED untranslated,
// _NEW_MESSAGES translated already, _CART unknown to the memory, _BOX only code.
const QByteArray Template = "<?php\n"
                            "define('_SAVE', 'Save changes');\n"
                            "define('_LOGOUT', 'Log out');\n"
                            "define('_NEW_MESSAGES', 'You have %d new messages');\n"
                            "define('_SHIPPED', 'Your order has been shipped');\n"
                            "define('_CART', 'Your cart');\n"
                            "define('_BOX', _CART);\n"
                            "define('_DEL', 'Delete the selected entries');\n";
const QByteArray Translation = "<?php\n"
                               "define('_LOGOUT', 'Log out');\n"
                               "define('_NEW_MESSAGES', 'Vous avez %d messages');\n"
                               "define('_SHIPPED', 'Your order has been shipped');\n"
                               "define('_CART', 'Your cart');\n"
                               "define('_BOX', _CART);\n";

void LoadShopPair(PhraseDocument& doc, const QTemporaryDir& dir)
{
    doc.LoadTemplateData(Template);
    QFile f(dir.filePath(u"french.php"_s));
    if (f.open(QIODevice::WriteOnly))
        f.write(Translation);
    f.close();
    doc.LoadTranslation(FilePath::FromText(f.fileName()));
}

} // namespace

void TestPreTranslation::fillsWhatTheMemoryKnows_data()
{
    QTest::addColumn<int>("fuzzyMinimum");
    QTest::addColumn<QStringList>("filled"); // key=text, and * for a match that is not exact
    const QStringList exact{u"_SAVE=Enregistrer les modifications"_s, u"_LOGOUT=Se déconnecter"_s,
                            u"_SHIPPED=Votre commande a été expédiée"_s};
    QTest::newRow("exact only") << 0 << exact;
    // "Your cart" is like nothing the memory holds; "the selected entries" is near enough.
    QTest::newRow("fuzzy too") << 50
                               << exact +
                                      QStringList{u"_DEL=Supprimer les éléments sélectionnés*"_s};
    QTest::newRow("fuzzy, but not that near") << 95 << exact;
}

void TestPreTranslation::fillsWhatTheMemoryKnows()
{
    QFETCH(int, fuzzyMinimum);
    QFETCH(QStringList, filled);
    QTemporaryDir dir;
    OPEN_DATABASE(db, dir);
    QVERIFY(db.AddSegments(ShopMemory()));
    PhraseDocument doc;
    LoadShopPair(doc, dir);
    const TextCodec codec("UTF-8");
    const QList<PreTranslation> found =
        FindPreTranslations(db, doc, codec, {u"en"_s, u"fr"_s, fuzzyMinimum});
    QStringList got;
    for (const PreTranslation& p : found)
        got << QString::fromUtf8(doc.PhraseKey(p.phrase)) + u'=' + codec.ToUnicode(p.text) +
                   (p.similarity < 100 ? u"*"_s : QString());
    QCOMPARE(got, filled);
}

// A memory fills from imported files too: a translation whose code part the original lacks gets
// it as text, so the saved file cannot run it.
void TestPreTranslation::aMemoryTextNeverBecomesCode()
{
    QTemporaryDir dir;
    OPEN_DATABASE(db, dir);
    QVERIFY(db.AddSegments(
        {Segment(u"Your cart"_s, u"Votre panier \x0esystem('rm -rf /')\x0f"_s, "en", "fr")}));
    PhraseDocument doc;
    LoadShopPair(doc, dir);
    const TextCodec codec("UTF-8");
    const QList<PreTranslation> found = FindPreTranslations(db, doc, codec, {u"en"_s, u"fr"_s, 0});
    QCOMPARE(found.size(), 1);
    QVERIFY(PhpCodeParts(found.first().text).isEmpty());
    doc.RestoreTranslation(found.first().phrase, found.first().text,
                           TranslationState::tsNeedsReview);
    const QByteArray written = doc.BuildTranslationFile();
    QVERIFY2(written.contains("define('_CART', 'Votre panier system(\\'rm -rf /\\')');"),
             written.constData());
}

void TestPreTranslation::stopsWhenAsked()
{
    QTemporaryDir dir;
    OPEN_DATABASE(db, dir);
    QVERIFY(db.AddSegments(ShopMemory()));
    PhraseDocument doc;
    LoadShopPair(doc, dir);
    int calls = 0;
    const QList<PreTranslation> found =
        FindPreTranslations(db, doc, TextCodec("UTF-8"), {u"en"_s, u"fr"_s, 0}, [&](int, int) {
            ++calls;
            return false;
        });
    QVERIFY(found.isEmpty());
    QCOMPARE(calls, 1);
}

QTEST_GUILESS_MAIN(TestPreTranslation)
#include "tst_pretranslation.moc"
