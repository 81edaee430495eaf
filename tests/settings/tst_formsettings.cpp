/*
 * Tests how the main window's settings are read from and written to a temporary registry-style
 * store through a faked SettingsTarget, and two functions that place the window on the available
 * screens. FakeTarget starts with the designed values and logs each setting applied to it, so a
 * load is checked by the exact sequence it produced. StoredValues holds a full store and
 * AppliedValues the log it yields. Changed derives each case from both lists, and ValueLines turns
 * entries into quoted value lines for the store. A read that fails throws ERegistryException,
 * after applying the values read before it.
 */
#include "formsettings.h"
#include "registry.h"
#include "temporarystore.h"

#include <QTest>

#include <cstdlib>
#include <memory>

// Lets GridFontSettings be a column of test data.
Q_DECLARE_METATYPE(GridFontSettings)

namespace {

// The main window as far as its settings go: it starts with the designed values and logs every
// setting applied to it, in order, as "Name=value".
class FakeTarget : public SettingsTarget
{
public:
    // Designed values, against which a load that applies nothing is compared.
    QRect bounds{0, 0, 600, 400};
    bool toolBar = true;
    int gridLine = 0;
    bool showOriginal = false;
    GridFontSettings font = DesignedGridFont();
    QStringList log;

    QRect WindowBounds() const override { return bounds; }
    void SetWindowTop(int top) override
    {
        bounds.moveTop(top);
        Log("Top", top);
    }
    void SetWindowLeft(int left) override
    {
        bounds.moveLeft(left);
        Log("Left", left);
    }
    void SetWindowWidth(int width) override
    {
        bounds.setWidth(width);
        Log("Width", width);
    }
    void SetWindowHeight(int height) override
    {
        bounds.setHeight(height);
        Log("Height", height);
    }
    bool ToolBarVisible() const override { return toolBar; }
    void SetToolBarVisible(bool visible) override
    {
        toolBar = visible;
        Log("ToolBar", visible);
    }
    int GridLineWidth() const override { return gridLine; }
    void SetGridLineWidth(int width) override
    {
        gridLine = width;
        Log("GridLine", width);
    }
    bool ShowOriginal() const override { return showOriginal; }
    void SetShowOriginal(bool show) override
    {
        showOriginal = show;
        Log("ShowOriginal", show);
    }
    GridFontSettings GridFont() const override { return font; }
    void SetGridFont(const GridFontSettings& changed) override
    {
        // One entry per field changed, so that a call changing several or none stands out.
        QStringList fields = Describe(changed);
        const QStringList before = Describe(font);
        // Runs from the end so that removing an entry does not shift the ones still to compare.
        // Both lists come from Describe, so index i names the same field in each.
        for (qsizetype i = fields.size() - 1; i >= 0; --i) {
            if (fields[i] == before[i])
                fields.removeAt(i);
        }
        // A call that changes no field is still logged, as "Font unchanged".
        log += fields.isEmpty() ? QStringLiteral("Font unchanged") : fields.join(u' ');
        font = changed;
    }
    // A snapshot of every value, so that two targets compare equal however their values were
    // reached.
    QStringList State() const
    {
        QStringList state{QStringLiteral("bounds %1 %2 %3 %4")
                              .arg(bounds.left())
                              .arg(bounds.top())
                              .arg(bounds.width())
                              .arg(bounds.height()),
                          QStringLiteral("toolBar %1").arg(int(toolBar)),
                          QStringLiteral("gridLine %1").arg(gridLine),
                          QStringLiteral("showOriginal %1").arg(int(showOriginal))};
        return state + Describe(font);
    }

private:
    static QStringList Describe(const GridFontSettings& f)
    {
        return {"Font.name=" + QString::fromLatin1(f.name),
                QStringLiteral("Font.charset=%1").arg(f.charset),
                QStringLiteral("Font.color=%1").arg(f.color, 0, 16),
                QStringLiteral("Font.pitch=%1").arg(f.pitch),
                QStringLiteral("Font.size=%1").arg(f.size),
                QStringLiteral("Font.bold=%1").arg(int(f.bold)),
                QStringLiteral("Font.italic=%1").arg(int(f.italic)),
                QStringLiteral("Font.underline=%1").arg(int(f.underline)),
                QStringLiteral("Font.strikeOut=%1").arg(int(f.strikeOut))};
    }
    void Log(const char* name, int value)
    {
        // Booleans arrive here as 0 or 1.
        log += QStringLiteral("%1=%2").arg(QLatin1String(name)).arg(value);
    }
};

// Every value stored, each one different from its designed value, in the order they are read.
const QByteArrayList StoredValues = {
    "Top=dword:0000000a",
    "Left=dword:00000014",
    "Width=dword:000002bc",
    "Height=dword:000001f4",
    "ToolBar=dword:00000000",
    "GridLine=dword:00000001",
    "ShowKeys=dword:00000000",
    "FontName=\"DejaVu Sans\"",
    "FontChar=dword:000000cc",
    "FontColor=dword:000000ff",
    "FontPitch=dword:00000002",
    "FontSize=dword:0000000a",
    "FontStyleBold=dword:00000001",
    "FontStyleItalic=dword:00000001",
    "FontStyleUnder=dword:00000001",
    "FontStyleStrike=dword:00000001",
    // Stored by earlier versions, which kept the encoding chosen for every later document.
    "Encoding=\"windows-1251\"",
};

// What loading StoredValues applies.
const QStringList AppliedValues = {
    "Top=10",           "Left=20",       "Width=700",        "Height=500",
    "ToolBar=0",        "GridLine=1",    "ShowOriginal=1",   "Font.name=DejaVu Sans",
    "Font.charset=204", "Font.color=ff", "Font.pitch=2",     "Font.size=10",
    "Font.bold=1",      "Font.italic=1", "Font.underline=1", "Font.strikeOut=1",
};

// `entries` with each of `changes` in place of the entry of the same name: "Name=value" replaces
// it, a bare "Name" removes it.
template <typename List> List Changed(List entries, const List& changes)
{
    // For example, Changed(AppliedValues, {"ToolBar=1", "Font.name"}) sets the ToolBar entry and
    // drops the face name; a change whose name matches nothing changes nothing.
    for (const auto& change : changes) {
        const qsizetype equals = change.indexOf('=');
        // The name keeps its '=' so that an entry matches only the whole name, not a longer name
        // it begins.
        const auto name = (equals < 0 ? change : change.left(equals)) + '=';
        for (qsizetype i = 0; i < entries.size(); ++i) {
            if (entries[i].startsWith(name)) {
                if (equals >= 0)
                    entries[i] = change;
                else
                    entries.removeAt(i);
                // Only the first entry of that name is changed.
                break;
            }
        }
    }
    return entries;
}

// The value lines of a file for "Name=data" entries.
QByteArray ValueLines(const QByteArrayList& values)
{
    QByteArray lines;
    for (const QByteArray& value : values) {
        const qsizetype equals = value.indexOf('=');
        // "Top=dword:0000000a" becomes "\"Top\"=dword:0000000a" followed by a line end.
        lines += '"' + value.left(equals) + '"' + value.mid(equals) + '\n';
    }
    return lines;
}

// The key path that the store's value names begin with.
const QString P = QStringLiteral("Software/Pellovant/Quillmar/");

} // namespace

class TestFormSettings : public QObject
{
    Q_OBJECT
private slots:
    void init();

    void roundTrip_data();
    void roundTrip();
    void firstRun();
    void loadedValues_data();
    void loadedValues();
    void failedRead_data();
    void failedRead();
    void damagedFile();
    void failedWrite();
    void unreadableStore();
    void fitWindowBounds_data();
    void fitWindowBounds();
    void firstStartBounds_data();
    void firstStartBounds();

private:
    std::unique_ptr<TemporaryStore> m_store;
};

void TestFormSettings::init()
{
    // Each test gets a new store, and the test stops unless the store reports itself temporary.
    m_store = std::make_unique<TemporaryStore>();
    QVERIFY(m_store->isTemporary());
}

void TestFormSettings::roundTrip_data()
{
    QTest::addColumn<QRect>("bounds");
    QTest::addColumn<bool>("toolBar");
    QTest::addColumn<int>("gridLine");
    QTest::addColumn<bool>("showOriginal");
    QTest::addColumn<GridFontSettings>("font");

    // A plain colour value, unlike the system one in the next row.
    GridFontSettings chosen{"DejaVu Sans Mono", 204, 0x00336699, 2, 11, true, false, true, false};
    QTest::newRow("original text shown, off-screen window")
        << QRect(-1920, -30, 1024, 700) << false << 1 << true << chosen;
    // A colour with its top bit set and a negative size, both expected back as they are.
    GridFontSettings system{"Noto Mono", 0, 0x80000012, 0, -13, false, true, false, true};
    QTest::newRow("keys shown, system colour, cell height")
        << QRect(100, 50, 600, 400) << true << 0 << false << system;
    QTest::newRow("designed font") << QRect(0, 0, 1, 1) << true << 7 << false << DesignedGridFont();
}

void TestFormSettings::roundTrip()
{
    FakeTarget closed;
    QFETCH(QRect, bounds);
    closed.bounds = bounds;
    QFETCH(bool, toolBar);
    closed.toolBar = toolBar;
    QFETCH(int, gridLine);
    closed.gridLine = gridLine;
    QFETCH(bool, showOriginal);
    closed.showOriginal = showOriginal;
    QFETCH(GridFontSettings, font);
    closed.font = font;

    SaveFormSettings(closed);
    const auto stored = m_store->readValues();
    // 16 values: all of StoredValues except Encoding, which saving does not write.
    QCOMPARE(stored.size(), 16);
    // Keys shown is what is stored.
    QCOMPARE(stored.value(P + "ShowKeys").value<RegistryValue>().data,
             QByteArray(showOriginal ? "\0\0\0\0" : "\1\0\0\0", 4));

    FakeTarget started;
    LoadFormSettings(started);
    QCOMPARE(started.State(), closed.State());
}

void TestFormSettings::firstRun()
{
    FakeTarget started;
    const QStringList designed = started.State();
    // With nothing stored, nothing is applied, and reading creates no file.
    LoadFormSettings(started);
    QCOMPARE(started.log, QStringList());
    QCOMPARE(started.State(), designed);
    QVERIFY(!QFileInfo::exists(m_store->fileName()));

    // Saving the designed values still writes all sixteen names.
    SaveFormSettings(started);
    QStringList names = m_store->readValues().keys();
    for (QString& name : names)
        name.remove(P);
    names.sort();
    QStringList expected{"FontChar",
                         "FontColor",
                         "FontName",
                         "FontPitch",
                         "FontSize",
                         "FontStyleBold",
                         "FontStyleItalic",
                         "FontStyleStrike",
                         "FontStyleUnder",
                         "GridLine",
                         "Height",
                         "Left",
                         "ShowKeys",
                         "ToolBar",
                         "Top",
                         "Width"};
    QCOMPARE(names, expected);
}

void TestFormSettings::loadedValues_data()
{
    QTest::addColumn<QByteArrayList>("stored");
    QTest::addColumn<QStringList>("applied");

    // No change, so the full store applies the full log.
    QTest::newRow("everything") << QByteArrayList() << QStringList();
    // Any non-zero dword reads as true; ShowKeys 2 means keys shown, so the original is hidden.
    QTest::newRow("any non-zero flag is true")
        << QByteArrayList{"ToolBar=dword:ffffffff", "ShowKeys=dword:00000002",
                          "FontStyleBold=dword:00000002"}
        << QStringList{"ToolBar=1", "ShowOriginal=0", "Font.bold=1"};
    // 0xffff8300 read as a signed 32-bit value is -32000, and a zero width is applied, not
    // replaced.
    QTest::newRow("window values applied as they are")
        << QByteArrayList{"Top=dword:ffff8300", "Width=dword:00000000", "GridLine=dword:00000007"}
        << QStringList{"Top=-32000", "Width=0", "GridLine=7"};
    // 0x12c is 300, whose low byte 0x2c is 44; 0x102 keeps 2.
    QTest::newRow("character set and pitch keep their low byte")
        << QByteArrayList{"FontChar=dword:0000012c", "FontPitch=dword:00000102"}
        << QStringList{"Font.charset=44", "Font.pitch=2"};
    // 0xfffffff3 is -13 as a signed value, and a colour with its top bit set is kept whole.
    QTest::newRow("colour and size as they are")
        << QByteArrayList{"FontColor=dword:80000005", "FontSize=dword:fffffff3"}
        << QStringList{"Font.color=80000005", "Font.size=-13"};
    // "A face name of forty characters" is exactly the first 31 characters of the stored name.
    QTest::newRow("face name cut to 31 characters")
        << QByteArrayList{"FontName=\"A face name of forty characters, ending\""}
        << QStringList{"Font.name=A face name of forty characters"};
    // No font change for the face name, and reading goes on with the character set.
    QTest::newRow("empty face name keeps the face")
        << QByteArrayList{"FontName=\"\""} << QStringList{"Font.name"};
    // A bare name in the stored list removes the value from the store; in the applied list it
    // removes the face name from the log.
    QTest::newRow("missing face name keeps the face")
        << QByteArrayList{"FontName"} << QStringList{"Font.name"};
    // The value's percent signs are kept, and nothing is expanded.
    QTest::newRow("expandable string read as it is")
        << QByteArrayList{"FontName=hex(2):25,58,25,00"} << QStringList{"Font.name=%X%"};
    // The encoding is chosen for the open document only: an earlier version's value, whatever
    // its type, is left alone.
    QTest::newRow("old encoding as an integer ignored")
        << QByteArrayList{"Encoding=dword:00000000"} << QStringList();
    QTest::newRow("old encoding missing") << QByteArrayList{"Encoding"} << QStringList();
}

void TestFormSettings::loadedValues()
{
    QFETCH(QByteArrayList, stored);
    QFETCH(QStringList, applied);
    m_store->writeValues(ValueLines(Changed(StoredValues, stored)));

    FakeTarget started;
    LoadFormSettings(started);
    QCOMPARE(started.log, Changed(AppliedValues, applied));
}

void TestFormSettings::failedRead_data()
{
    QTest::addColumn<QByteArrayList>("stored");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("appliedBefore");

    // Every value from GridLine on is removed. Reading stops at GridLine after Top, Left, Width,
    // Height and ToolBar, so five are applied.
    QTest::newRow("only the first five values")
        << QByteArrayList{"GridLine",        "ShowKeys",       "FontName",        "FontChar",
                          "FontColor",       "FontPitch",      "FontSize",        "FontStyleBold",
                          "FontStyleItalic", "FontStyleUnder", "FontStyleStrike", "Encoding"}
        << "Failed to get data for 'GridLine'" << 5;
    QTest::newRow("Top missing") << QByteArrayList{"Top"} << "Failed to get data for 'Top'" << 0;
    // A string where a dword is read: "100" reports the wrong type, while "1000" in the next row
    // reports failing to get data. Both stop before Top is applied.
    QTest::newRow("Top as a short string")
        << QByteArrayList{"Top=\"100\""} << "Invalid data type for 'Top'" << 0;
    QTest::newRow("Top as a long string")
        << QByteArrayList{"Top=\"1000\""} << "Failed to get data for 'Top'" << 0;
    // A dword that does not parse.
    QTest::newRow("Top damaged") << QByteArrayList{"Top=dword:1O"} << "Failed to get data for 'Top'"
                                 << 0;
    // FontName is read after the seven window values, which stay applied.
    QTest::newRow("FontName as an integer")
        << QByteArrayList{"FontName=dword:00000001"} << "Invalid data type for 'FontName'" << 7;
    // Face name, character set, colour and pitch are each applied before FontSize fails, so 11
    // entries are logged, not 7.
    QTest::newRow("font fields apply one by one")
        << QByteArrayList{"FontSize"} << "Failed to get data for 'FontSize'" << 11;
    // Fails on the last font field, after all 15 entries before it.
    QTest::newRow("last style as a string") << QByteArrayList{"FontStyleStrike=\"1\""}
                                            << "Invalid data type for 'FontStyleStrike'" << 15;
}

void TestFormSettings::failedRead()
{
    QFETCH(QByteArrayList, stored);
    QFETCH(QString, error);
    QFETCH(int, appliedBefore);
    m_store->writeValues(ValueLines(Changed(StoredValues, stored)));

    FakeTarget started;
    // Only the exception lets this test pass.
    try {
        LoadFormSettings(started);
        QFAIL("loading did not fail");
    } catch (const ERegistryException& e) {
        QCOMPARE(e.Message(), error);
    }
    // Values applied before the failure stay applied: the log is the first appliedBefore entries
    // of AppliedValues.
    QCOMPARE(started.log, AppliedValues.first(appliedBefore));
}

void TestFormSettings::damagedFile()
{
    // A hand-edited file: junk, binary bytes and other keys around the values, which still load.
    QByteArray content =
        "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\X]\n"
        "\"Top\"=dword:00000001\n"
        "[HKEY_CURRENT_USER\\Software\\Pellovant\\Quillmar]\n";
    // Each value line is followed by sixteen binary bytes, a Top with no data and an unquoted
    // Top=5, none of which may be applied.
    for (const QByteArray& line : ValueLines(StoredValues).split('\n')) {
        content += line + '\n';
        // The length is given because the bytes hold nulls, which would otherwise end the literal
        // early.
        content += QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + "\n\"Top\"=dword:\nTop=5\n";
    }
    // A subkey of the settings key, with a string Top that must also be ignored.
    m_store->writeFile(content +
                       "[HKEY_CURRENT_USER\\Software\\Pellovant\\Quillmar\\Sub]\n\"Top\"=\"x\"\n");

    FakeTarget started;
    LoadFormSettings(started);
    // Exactly AppliedValues: none of the other Top values replaced the stored 10.
    QCOMPARE(started.log, AppliedValues);
}

void TestFormSettings::failedWrite()
{
    // A plain file where the store's folder should be, so the store cannot be written.
    QFile blocker(QFileInfo(m_store->fileName()).path());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    FakeTarget closing;
    try {
        SaveFormSettings(closing);
        QFAIL("saving did not fail");
    } catch (const ERegistryException& e) {
        // Top is the first value written, so it is the one named.
        QCOMPARE(e.Message(), QStringLiteral("Failed to set data for 'Top'"));
    }
}

void TestFormSettings::unreadableStore()
{
    // A store that cannot be read is neither applied nor overwritten, and neither is an error.
    QVERIFY(QDir().mkpath(m_store->fileName()));
    FakeTarget target;
    LoadFormSettings(target);
    QCOMPARE(target.log, QStringList());
    SaveFormSettings(target);
    // Saving threw nothing and left the folder as it was.
    QVERIFY(QFileInfo(m_store->fileName()).isDir());
}

void TestFormSettings::fitWindowBounds_data()
{
    QTest::addColumn<QRect>("stored");
    QTest::addColumn<QList<QRect>>("areas"); // the first is the primary screen's
    QTest::addColumn<QRect>("expected");
    // A laptop's work area above a task bar, and a larger screen to its right.
    const QRect laptop(0, 0, 1366, 728);
    // Starts where the laptop's area ends, at x 1366.
    const QRect second(1366, 0, 1920, 1040);
    const QList<QRect> both{laptop, second};
    QTest::newRow("on screen: kept as is")
        << QRect(100, 100, 800, 500) << both << QRect(100, 100, 800, 500);
    // Only the off-screen edges move, left -1 to 0 and top -10 to 0; the size stays.
    QTest::newRow("title bar above the top: moved down")
        << QRect(-1, -10, 1000, 600) << both << QRect(0, 0, 1000, 600);
    // Bigger than the only screen, so the bounds become its whole area.
    QTest::newRow("larger than the screen: shrunk")
        << QRect(-8, -8, 1600, 900) << QList<QRect>{laptop} << laptop;
    QTest::newRow("on the second screen: kept")
        << QRect(1500, 50, 800, 600) << both << QRect(1500, 50, 800, 600);
    // Its bottom at 1200 is past the second screen's 1040, so the top moves up to 1040 − 400 = 640
    // and the left stays.
    QTest::newRow("mostly on the second screen, below its bottom")
        << QRect(1400, 800, 600, 400) << both << QRect(1400, 640, 600, 400);
    // Its right edge at 2800 is past the laptop's 1366, so it moves left to 1366 − 800 = 566,
    // keeping its top and size.
    QTest::newRow("on a screen no longer there: moved to the primary")
        << QRect(2000, 100, 800, 500) << QList<QRect>{laptop} << QRect(566, 100, 800, 500);
    // Pushed right to the first screen's left edge, 0.
    QTest::newRow("left of every screen")
        << QRect(-3000, 200, 800, 500) << both << QRect(0, 200, 800, 500);
    QTest::newRow("on a removed larger screen: shrunk into the primary")
        << QRect(3000, 0, 1900, 1000) << QList<QRect>{laptop} << laptop;
}

void TestFormSettings::fitWindowBounds()
{
    QFETCH(QRect, stored);
    QFETCH(QList<QRect>, areas);
    QFETCH(QRect, expected);
    // The first area is also passed as the primary screen's.
    QCOMPARE(FitWindowBounds(stored, areas, areas.first()), expected);
}

void TestFormSettings::firstStartBounds_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QSize>("expected");
    // 70 % of 1366 × 728 is 956.2 × 509.6, rounded down to 956 × 509.
    QTest::newRow("laptop: 70 % each way")
        << QRect(0, 0, 1366, 728) << QSize(640, 400) << QSize(956, 509);
    // 70 % gives 560 × 392, below 640 × 460, so the minimum is used.
    QTest::newRow("small screen: the minimum")
        << QRect(0, 0, 800, 560) << QSize(640, 460) << QSize(640, 460);
    // The area is below the minimum both ways, so the whole area is used.
    QTest::newRow("smaller than the minimum: the whole area")
        << QRect(0, 0, 600, 400) << QSize(640, 460) << QSize(600, 400);
    // 70 % of 1920 × 1016 is 1344 × 711.2, so 1344 × 711; the area's offset does not change the
    // size.
    QTest::newRow("a screen right of another")
        << QRect(1366, 24, 1920, 1016) << QSize(640, 400) << QSize(1344, 711);
}

void TestFormSettings::firstStartBounds()
{
    QFETCH(QRect, available);
    QFETCH(QSize, minimum);
    QFETCH(QSize, expected);
    const QRect bounds = FirstStartBounds(available, minimum);
    QCOMPARE(bounds.size(), expected);
    // The window lies wholly inside the area, even when the area is not at the origin.
    QVERIFY(available.contains(bounds));
    // Centred: the margins either side differ by the odd pixel at most.
    QVERIFY(std::abs((bounds.left() - available.left()) - (available.right() - bounds.right())) <=
            1);
    QVERIFY(std::abs((bounds.top() - available.top()) - (available.bottom() - bounds.bottom())) <=
            1);
}

QTEST_GUILESS_MAIN(TestFormSettings)
#include "tst_formsettings.moc"
