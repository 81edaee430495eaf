/*
 * Builds the data and connections the memory tests share. Segments get their times read as UTC, so
 * comparisons with stored times do not depend on the machine's zone. A twelve-segment memory of a
 * shop, in English with French and Russian, feeds the lookup tests. A database is declared and
 * opened as phrases.sqlite in the test's temporary folder, failing the test on error. A second,
 * plain Qt SQLite connection to the same file lets a test hold locks or run SQL outside the
 * database class, the way another program would.
 */
#pragma once
// A phrase database in a test's own folder, and a small memory of the texts web applications
// translate: English interface texts with French and Russian translations.
#include "phrasedatabase.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Parses an ISO date-time, then marks it UTC while keeping its clock time, so
// At("2023-05-01T10:00:00") is 10:00 UTC on any machine.
inline QDateTime At(const char* iso)
{
    QDateTime t = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
    t.setTimeSpec(Qt::UTC);
    return t;
}

// By default a segment has no key or file and is dated 2023-05-01T10:00:00 UTC, the same time the
// tests compare against At of that string.
inline MemorySegment Segment(const QString& source, const QString& target, const char* from,
                             const char* to, const QByteArray& key = {}, const QString& file = {},
                             const char* time = "2023-05-01T10:00:00")
{
    // The fields come in the order MemorySegment takes them: source, target, the two languages,
    // key, file, then time.
    return {source, target,  QString::fromLatin1(from), QString::fromLatin1(to), key,
            file,   At(time)};
}

// The texts of a shop's language files as a translator left them.
inline QList<MemorySegment> ShopMemory()
{
    // Ten pairs go from English to French and two to Russian, the counts the tests expect back.
    // The two delete texts differ by one word, and the two shipping texts by length, so similarity
    // scores can be checked. Only the two _SAVE segments carry a file.
    return {
        Segment(u"Save changes"_s, u"Enregistrer les modifications"_s, "en", "fr", "_SAVE",
                u"/srv/shop/lang/french.php"_s),
        Segment(u"Save changes"_s, u"Сохранить изменения"_s, "en", "ru", "_SAVE",
                u"/srv/shop/lang/russian.php"_s),
        Segment(u"Delete the selected items"_s, u"Supprimer les éléments sélectionnés"_s, "en",
                "fr", "_DELETE_SELECTED"),
        Segment(u"Delete the selected item"_s, u"Supprimer l'élément sélectionné"_s, "en", "fr",
                "_DELETE_ONE"),
        Segment(u"You have %d new messages"_s, u"Vous avez %d nouveaux messages"_s, "en", "fr",
                "_NEW_MESSAGES"),
        Segment(u"You have %d new messages"_s, u"У вас %d новых сообщений"_s, "en", "ru",
                "_NEW_MESSAGES"),
        Segment(u"Welcome back, {name}!"_s, u"Bon retour, {name} !"_s, "en", "fr", "_WELCOME"),
        Segment(u"Click <b>here</b> to log in"_s, u"Cliquez <b>ici</b> pour vous connecter"_s, "en",
                "fr", "_LOGIN_HINT"),
        Segment(u"The field :attribute is required"_s, u"Le champ :attribute est obligatoire"_s,
                "en", "fr", "validation.required"),
        Segment(u"Your order has been shipped"_s, u"Votre commande a été expédiée"_s, "en", "fr",
                "_SHIPPED"),
        Segment(u"Your order %s has been shipped and will arrive within two working days"_s,
                u"Votre commande %s a été expédiée et arrivera sous deux jours ouvrés"_s, "en",
                "fr", "_SHIPPED_DAYS"),
        Segment(u"Log out"_s, u"Se déconnecter"_s, "en", "fr", "_LOGOUT"),
    };
}

// A database opened in dir, failing the test when it cannot be.
#define OPEN_DATABASE(db, dir)                                                                     \
    PhraseDatabase db;                                                                             \
    QVERIFY2(db.Open((dir).filePath(QStringLiteral("phrases.sqlite"))),                            \
             qPrintable(db.ErrorString()))

// A plain SQLite connection of the test's own to a file, as another program holds one.
class OtherConnection
{
public:
    // Qt registers the connection under name, so two objects alive at once need different names,
    // as the writer thread's "writer" shows. A busy timeout of 0 makes this connection fail at
    // once on a lock instead of waiting.
    explicit OtherConnection(const QString& path, const QString& name = QStringLiteral("other"))
        : m_name(name)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        m_open = db.open();
    }
    // The QSqlDatabase handle is released in its own scope before removeDatabase, which warns
    // while a handle to the connection is still alive.
    ~OtherConnection()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    bool Open() const { return m_open; }
    // Runs one statement on this connection. It returns false when the statement fails, for
    // example while the file is locked elsewhere.
    bool Exec(const QString& sql)
    {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        return q.exec(sql);
    }

private:
    QString m_name;
    bool m_open = false;
};
