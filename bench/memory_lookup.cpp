// The phrase database at the size of a large translator's memory: a TMX file of generated
// interface texts imported, exact and fuzzy lookups timed at the 99th percentile, the file's
// size against the texts it holds, and the review states of a file with a million phrases.
//   memory_lookup [SEGMENTS] [FOLDER]   (1000000 segments; a temporary folder)
// With MEMORY_BENCH_LOOKUPS=1 and the database of an earlier run in FOLDER, only the lookups
// are timed again (the texts are generated the same way every run).
#include "phrasedatabase.h"
#include "tmx.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

// Word lists the generated texts draw from, each pick uniform over its list.
const char* const Verbs[] = {
    "save",    "delete",   "open",   "close",     "edit",   "create",  "remove",  "update",
    "upload",  "download", "send",   "share",     "print",  "export",  "import",  "archive",
    "restore", "select",   "copy",   "move",      "rename", "publish", "approve", "reject",
    "cancel",  "confirm",  "enable", "disable",   "hide",   "show",    "sort",    "filter",
    "search",  "reset",    "verify", "subscribe", "follow", "invite",  "assign",  "lock",
    "unlock",  "merge",    "split",  "attach",    "detach", "refresh", "sync",    "schedule",
    "review",  "translate"};
const char* const Adjectives[] = {
    "selected",  "new",       "current",  "previous", "next",     "private", "public",  "shared",
    "hidden",    "active",    "inactive", "pending",  "archived", "default", "custom",  "recent",
    "empty",     "invalid",   "missing",  "locked",   "featured", "draft",   "expired", "primary",
    "secondary", "temporary", "external", "internal", "personal", "global",  "local",   "remote",
    "unread",    "starred",   "flagged",  "deleted",  "verified", "blocked", "online",  "offline",
    "free",      "paid",      "monthly",  "weekly",   "daily",    "first",   "last",    "whole",
    "main",      "other"};
const char* const Nouns[] = {
    "file",       "folder",    "message",     "account",      "user",        "group",
    "page",       "post",      "comment",     "reply",        "topic",       "forum",
    "category",   "product",   "order",       "invoice",      "payment",     "address",
    "profile",    "avatar",    "picture",     "album",        "video",       "document",
    "template",   "theme",     "plugin",      "module",       "widget",      "menu",
    "link",       "tag",       "label",       "note",         "task",        "project",
    "calendar",   "event",     "reminder",    "contact",      "newsletter",  "subscription",
    "coupon",     "discount",  "cart",        "wishlist",     "review",      "rating",
    "ticket",     "report",    "setting",     "password",     "session",     "token",
    "key",        "backup",    "log",         "notification", "language",    "translation",
    "currency",   "country",   "region",      "shipment",     "package",     "warehouse",
    "supplier",   "customer",  "employee",    "department",   "role",        "permission",
    "attachment", "signature", "draft",       "version",      "revision",    "branch",
    "commit",     "issue",     "milestone",   "board",        "column",      "card",
    "list",       "item",      "entry",       "record",       "field",       "form",
    "survey",     "question",  "answer",      "poll",         "vote",        "badge",
    "level",      "score",     "game",        "match",        "team",        "player",
    "season",     "league",    "ticket type", "room",         "booking",     "guest",
    "host",       "flight",    "hotel",       "car",          "route",       "map",
    "location",   "store",     "brand",       "model",        "device",      "printer",
    "screen",     "window",    "button",      "icon",         "font",        "color",
    "image",      "banner",    "slide",       "gallery",      "feed",        "channel",
    "playlist",   "song",      "artist",      "podcast",      "episode",     "course",
    "lesson",     "quiz",      "exam",        "grade",        "student",     "teacher",
    "class",      "school",    "book",        "chapter",      "author",      "publisher",
    "library",    "loan",      "fine",        "member",       "plan",        "license",
    "domain",     "server",    "database",    "table",        "query",       "index",
    "job",        "queue",     "worker",      "cron",         "script",      "snippet",
    "macro",      "rule",      "trigger",     "webhook",      "integration", "app",
    "client",     "secret",    "certificate", "invitation",   "request",     "response",
    "error",      "warning",   "alert"};
// In a pattern, %V, %A and %N become a verb, an adjective or a noun, capitalised when the letter
// is upper case, so "%V the %A %N" may give "Save the Selected File". The d of "%vd" and the s of
// "%ns" are copied after the word, and %d, %s, {name} and :attribute stay as they are.
const char* const Patterns[] = {
    "%V the %A %N",
    "Are you sure you want to %v this %a %n?",
    "The %a %n could not be %vd.",
    "You have %d %a %ns",
    "Click <b>here</b> to %v the %a %n",
    "Do you really want to %v %d %a %ns?",
    "%A %n: %s",
    "Welcome back, {name}! Your %a %n is ready",
    "The field :attribute of the %n must be %a",
    "Please %v the %n before you %v the %a %n",
    "No %a %ns were found",
    "%V all %ns",
    "Your %n has been %vd successfully",
    "Only %a %ns can be %vd by this %n",
    "%d of %d %ns %vd",
    "Select a %n to %v",
};

struct Words
{
    // The fixed seed makes the texts the same in every run with the same SEGMENTS, which lets a
    // lookups-only run look up the texts an earlier run imported.
    QRandomGenerator rng{20240611};
    template <std::size_t N> QString Pick(const char* const (&list)[N])
    {
        // bounded(N) gives an index from 0 to N - 1.
        return QString::fromLatin1(list[rng.bounded(int(N))]);
    }
    // One interface text, and a stand-in translation of about its length.
    std::pair<QString, QString> Text()
    {
        const QString pattern =
            QString::fromLatin1(Patterns[rng.bounded(int(std::size(Patterns)))]);
        QString source, target;
        for (qsizetype i = 0; i < pattern.size(); ++i) {
            // A % at the end, or one followed by anything but these six letters, is copied like
            // any other character.
            if (pattern[i] != u'%' || i + 1 >= pattern.size() ||
                !QStringView(u"VvAaNn").contains(pattern[i + 1])) {
                source += pattern[i];
                continue;
            }
            // Moves past the letter, so the loop goes on after it.
            const QChar c = pattern[++i];
            QString word = c.toLower() == u'v'   ? Pick(Verbs)
                           : c.toLower() == u'a' ? Pick(Adjectives)
                                                 : Pick(Nouns);
            if (c.isUpper())
                word[0] = word[0].toUpper();
            source += word;
        }
        // The target reverses each space-separated word of the source and appends é to it, so
        // "Save the" becomes "evaSé ehté", one character longer per word.
        for (const QString& word : source.split(u' ')) {
            QString w = word;
            std::reverse(w.begin(), w.end());
            target += (target.isEmpty() ? QString() : QStringLiteral(" ")) + w + QChar(0xe9);
        }
        return {source, target};
    }
};

// Takes the times by value and sorts the copy; the index is p times the count, rounded down and
// kept below the count, so of 1000 times p 0.99 picks index 990 and p 0.5 picks index 500.
double Percentile(std::vector<double> times, double p)
{
    std::sort(times.begin(), times.end());
    return times[std::min(times.size() - 1, std::size_t(p * double(times.size())))];
}

void Say(const QString& line)
{
    // Flushed at once, so each result shows as soon as it is known, even when the output goes to a
    // pipe or a file.
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const qint64 count = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1000000;
    // The temporary folder is made in any case but used only without FOLDER; it is removed with
    // its files when main returns.
    QTemporaryDir temporary;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : temporary.path();
    QDir().mkpath(folder);
    const QString tmxPath = folder + QStringLiteral("/memory.tmx");
    const QString dbPath = folder + QStringLiteral("/phrases.sqlite");
    // Any value of the variable counts, but only when the database file is already there;
    // otherwise the run is a full one.
    const bool lookupsOnly =
        qEnvironmentVariableIsSet("MEMORY_BENCH_LOOKUPS") && QFileInfo::exists(dbPath);
    // A full run starts from no database: the file and the two named after it with -wal and -shm
    // are removed.
    for (const QString& name :
         {dbPath, dbPath + QStringLiteral("-wal"), dbPath + QStringLiteral("-shm")})
        if (!lookupsOnly)
            QFile::remove(name);

    // The TMX file, and the texts the memory will hold.
    Words words;
    // Every source text is kept, in import order, for picking lookups below.
    std::vector<QString> sources;
    sources.reserve(std::size_t(count));
    // Bytes of the UTF-8 source and target texts, and of the keys, for the database size ratios.
    qint64 textBytes = 0, keyBytes = 0;
    {
        // The block ends the stream and then the file, so the text is flushed and closed before
        // the file's size is read below.
        QFile f(tmxPath);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        QTextStream out(&f);
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tmx version=\"1.4\">\n"
               "<header creationtool=\"bench\" creationtoolversion=\"1\" segtype=\"sentence\" "
               "o-tmf=\"bench\" adminlang=\"en\" srclang=\"en\" datatype=\"plaintext\"/>\n<body>\n";
        for (qint64 i = 0; i < count; ++i) {
            auto [source, target] = words.Text();
            source += QStringLiteral(" (%1)").arg(i % 97); // few exact duplicates
            // Keys are unique, one per segment, and go into the unit's x-key property.
            const QByteArray key = "_PHRASE_" + QByteArray::number(i);
            textBytes += source.toUtf8().size() + target.toUtf8().size();
            keyBytes += key.size();
            // Escaped so that the <b> of one pattern, and any ampersand or quote, goes into the
            // XML as text rather than markup.
            QString s = source.toHtmlEscaped(), t = target.toHtmlEscaped();
            // Every third unit from i = 0 (0, 3, 6...) is Russian and the rest are French, so each
            // source has a target in just one of the two.
            out << "<tu creationdate=\"20240101T000000Z\"><prop type=\"x-key\">" << key
                << "</prop><tuv xml:lang=\"en\"><seg>" << s << "</seg></tuv><tuv xml:lang=\""
                << (i % 3 == 0 ? "ru" : "fr") << "\"><seg>" << t << "</seg></tuv></tu>\n";
            sources.push_back(std::move(source));
        }
        out << "</body>\n</tmx>\n";
    }
    // Sizes in millions of bytes, with one decimal.
    Say(QStringLiteral("TMX file: %1 segments, %2 MB, texts %3 MB (UTF-8), keys %4 MB")
            .arg(count)
            .arg(QFileInfo(tmxPath).size() / 1e6, 0, 'f', 1)
            .arg(textBytes / 1e6, 0, 'f', 1)
            .arg(keyBytes / 1e6, 0, 'f', 1));

    PhraseDatabase db;
    if (!db.Open(dbPath)) {
        Say(db.ErrorString());
        return 1;
    }
    // A lookups-only run keeps the earlier run's database as it is.
    if (!lookupsOnly) {
        QFile f(tmxPath);
        f.open(QIODevice::ReadOnly);
        QElapsedTimer t;
        t.start();
        // Processor time of this process, reported beside the wall time of the timer.
        const std::clock_t cpu = std::clock();
        TmxReport report;
        if (!ImportTmx(f, db, report)) {
            Say(report.error);
            return 1;
        }
        Say(QStringLiteral("TMX import: %1 segments in %2 s, %3 s of processor time (target < "
                           "60 s)")
                .arg(report.segments)
                .arg(t.elapsed() / 1000.0, 0, 'f', 1)
                .arg(double(std::clock() - cpu) / CLOCKS_PER_SEC, 0, 'f', 1));
    }
    db.Close(); // the log checkpointed into the file
    // Measured after Close; the database is opened again below for the lookups.
    const qint64 size = QFileInfo(dbPath).size();
    // The ratios divide the file size by the text bytes, then by the bytes of texts and keys
    // together: a 500 MB file over 200 MB of text prints 2.50x.
    Say(QStringLiteral("Database: %1 MB, %2x the texts, %3x texts and keys (target < 2.5x)")
            .arg(size / 1e6, 0, 'f', 1)
            .arg(double(size) / double(textBytes), 0, 'f', 2)
            .arg(double(size) / double(textBytes + keyBytes), 0, 'f', 2));
    if (!db.Open(dbPath))
        return 1;

    // Its own seed, apart from the texts' generator, so the same sources are picked in each run.
    QRandomGenerator rng(7);
    std::vector<double> exact, fuzzyCold, fuzzy;
    int exactFound = 0, fuzzyFound = 0;
    for (int i = 0; i < 1000; ++i) {
        const QString& text = sources[std::size_t(rng.bounded(int(count)))];
        QElapsedTimer t;
        t.start();
        // A source was imported with either a French or a Russian target, so both pairs are asked,
        // and the source counts as found when either answers.
        exactFound +=
            !db.ExactMatches(text, QStringLiteral("en"), QStringLiteral("fr")).isEmpty() ||
            !db.ExactMatches(text, QStringLiteral("en"), QStringLiteral("ru")).isEmpty();
        // The time of both lookups is halved and turned into milliseconds: 1,500,000 ns gives 0.75
        // ms.
        exact.push_back(t.nsecsElapsed() / 2e6); // two lookups
    }
    // Texts near those of the memory: a word replaced or added; the first thousand on a fresh
    // object, whose trigram counts are not read yet.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 1000; ++i) {
            QString text = sources[std::size_t(rng.bounded(int(count)))];
            QStringList parts = text.split(u' ');
            // Odd turns replace the word at a random place with a noun, and even turns insert an
            // adjective before it; at = 0 puts the new word first.
            const int at = rng.bounded(int(parts.size()));
            if (i % 2)
                parts[at] = words.Pick(Nouns);
            else
                parts.insert(at, words.Pick(Adjectives));
            text = parts.join(u' ');
            QElapsedTimer t;
            t.start();
            // Only the French pair is asked.
            const QList<Suggestion> s =
                db.Suggest(text, QStringLiteral("en"), QStringLiteral("fr"));
            (round == 0 ? fuzzyCold : fuzzy).push_back(t.nsecsElapsed() / 1e6);
            // The first round's times went to the cold list and the second round's to the warm
            // one; suggestions are counted over both rounds, 2000 lookups.
            fuzzyFound += !s.isEmpty();
        }
    }
    Say(QStringLiteral("Exact lookup: p50 %1 ms, p99 %2 ms (target < 1 ms); %3 of 1000 found")
            .arg(Percentile(exact, 0.5), 0, 'f', 3)
            .arg(Percentile(exact, 0.99), 0, 'f', 3)
            .arg(exactFound));
    Say(QStringLiteral("5 suggestions, first 1000 lookups: p50 %1 ms, p99 %2 ms")
            .arg(Percentile(fuzzyCold, 0.5), 0, 'f', 1)
            .arg(Percentile(fuzzyCold, 0.99), 0, 'f', 1));
    Say(QStringLiteral("5 suggestions, next 1000: p50 %1 ms, p99 %2 ms (target < 50 ms); %3 of "
                       "2000 with suggestions")
            .arg(Percentile(fuzzy, 0.5), 0, 'f', 1)
            .arg(Percentile(fuzzy, 0.99), 0, 'f', 1)
            .arg(fuzzyFound));

    // A lookups-only run ends after the lookups.
    if (lookupsOnly)
        return 0;
    // The review states of a file with a million phrases.
    PhraseReviews reviews;
    reviews.reserve(1000000);
    // Keys match those of the TMX units; the state cycles through ReviewState(0), (1) and (2), and
    // each original text is distinct.
    for (int i = 0; i < 1000000; ++i)
        reviews.insert("_PHRASE_" + QByteArray::number(i),
                       {ReviewState(i % 3), "Original text of phrase " + QByteArray::number(i)});
    // The states are stored under the path of a translation file in the folder.
    const QString file = folder + QStringLiteral("/lang-french.php");
    QElapsedTimer t;
    t.start();
    std::clock_t cpu = std::clock();
    if (!db.SaveStates(file, reviews)) {
        Say(db.ErrorString());
        return 1;
    }
    const double saved = t.elapsed() / 1000.0;
    const double savedCpu = double(std::clock() - cpu) / CLOCKS_PER_SEC;
    // The timer and the processor clock start again for the load.
    t.restart();
    cpu = std::clock();
    PhraseReviews loaded;
    db.LoadStates(file, loaded);
    Say(QStringLiteral("States of 1000000 phrases: save %1 s (%2 s processor), load %3 s (%4 s "
                       "processor), %5 loaded")
            .arg(saved, 0, 'f', 2)
            .arg(savedCpu, 0, 'f', 2)
            .arg(t.elapsed() / 1000.0, 0, 'f', 2)
            .arg(double(std::clock() - cpu) / CLOCKS_PER_SEC, 0, 'f', 2)
            .arg(loaded.size()));
    // Exit status is 0 only when every state came back as it was saved.
    return loaded == reviews ? 0 : 1;
}
