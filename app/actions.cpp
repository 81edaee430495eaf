// The action list: every command with its caption, shortcut, hint and image, the menus and the
// tool bar that show them, and the rules that enable and check them.
#include "mainform.h"

#include "detailspane.h"
#include "edithistory.h"
#include "find.h"
#include "phrasegrid.h"
#include "phrasemodel.h"
#include "tmxtransfer.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

namespace {

// One row of the table CreateActions walks: the member the new QAction is written to, its object
// name, its caption and hint (both passed through tr), its shortcut, its icon names, the member
// function its trigger runs and whether it can be checked.
struct ActionEntry
{
    // The loop assigns through this->*slot, so two rows naming the same member would leave only
    // the later action in it.
    QAction* TMainForm::*slot; // the member that holds it
    const char* name;
    const char* caption;
    QKeySequence shortcut;
    const char* hint;
    const char* themeIcon; // freedesktop icon name; the bundled image stands in when missing
    // An empty string here makes ActionIcon return a null icon, whatever themeIcon names, so the
    // action shows in menus as text only.
    const char* image;     // bundled fallback under :/icons
    // Null for the next-untranslated and next-missing rows: the loop connects only non-null ones,
    // and those two are wired by hand after it through the free helpers below.
    void (TMainForm::*execute)();
    // A checkable action's mark is not left to the click: UpdateActions sets it again from the
    // state after every trigger.
    bool checkable;
};

// One value of the View menu's filter, listed in this order in the menu and the tool bar's box.
struct FilterEntry
{
    // Written through this->*slot as in ActionEntry; the action itself is owned by m_filterGroup.
    QAction* TMainForm::*slot;
    // Stored as an int in the action's data; UpdateActions compares that int with the model's
    // Filter() to decide which entry is checked.
    PhraseFilter filter;
    const char* name;
    const char* caption;
    // Every row has one, and each is added to the window's shortcut list without the emptiness
    // test the command table gets.
    QKeySequence shortcut;
    const char* hint;
};

// Runs the next-untranslated command, the NextLatin row having no execute member of its own.
void ExecuteNextLatin(TMainForm* w)
{
    w->GotoNextState(TranslationState::tsUntranslated);
}
// Runs the next-missing command in the same way, searching for tsMissing instead of
// tsUntranslated.
void ExecuteNextMissing(TMainForm* w)
{
    w->GotoNextState(TranslationState::tsMissing);
}

QIcon ActionIcon(const char* themeName, const char* image)
{
    // The empty-image test comes before the theme lookup, so a row with "" for both names, such as
    // Convert to UTF-8, never queries the theme.
    if (!*image)
        return QIcon(); // a menu entry only, with no picture of its own
    // A theme icon counts only when it can be drawn: a theme of SVG icons without Qt's SVG
    // plugin would otherwise leave blank buttons.
    const QIcon themed = QIcon::fromTheme(QLatin1String(themeName));
    // A null icon, or one that yields a null pixmap at the tool bar's size, falls through to the
    // bundled files.
    if (!themed.isNull() && !themed.pixmap(24, 24).isNull())
        return themed;
    // Both sizes are named: QIcon(file) looks for the @2x picture only when the screen is
    // already scaled as the icon is made, and the window can move to a scaled screen later.
    const QString base = QStringLiteral(":/icons/%1").arg(QLatin1String(image));
    // Both files are added to one icon, so Qt can pick the size that fits each screen.
    QIcon bundled;
    bundled.addFile(base + QStringLiteral(".png"));
    bundled.addFile(base + QStringLiteral("@2x.png"));
    return bundled;
}

} // namespace

// Makes every action, group and window shortcut and writes them into the form's members.
// CreateMenusAndToolBar reads those members and m_filterGroup, so it has to run afterwards.
// m_details and m_grid must already exist, because they receive the suggestion keys and the
// shortcut list at the end.
void TMainForm::CreateActions()
{
    using K = QKeySequence;
    // The order here sets only the order of creation; the menus and the tool bar list the actions
    // in orders of their own.
    const ActionEntry entries[] = {
        {&TMainForm::m_fileNewAction, "FileNewAction", "&New...", K(Qt::CTRL | Qt::Key_N),
         "Create new translation file", "document-new", "new", &TMainForm::FileNewActionExecute,
         false},
        {&TMainForm::m_fileOpenAction, "FileOpenAction", "&Open...", K(Qt::CTRL | Qt::Key_O),
         "Open existing translation file", "document-open", "open",
         &TMainForm::FileOpenActionExecute, false},
        {&TMainForm::m_fileSaveAction, "FileSaveAction", "&Save", K(Qt::CTRL | Qt::Key_S),
         "Save changes to current translation file", "document-save", "save",
         &TMainForm::FileSaveActionExecute, false},
        {&TMainForm::m_fileSaveAsAction, "FileSaveAsAction", "Save &as...", K(),
         "Save changes to another translation file", "document-save-as", "saveas",
         &TMainForm::FileSaveAsActionExecute, false},
        {&TMainForm::m_fileReloadAction, "FileReloadAction", "&Reload", K(Qt::Key_F5),
         "Read the template and the translation file again from disk", "view-refresh", "open",
         &TMainForm::FileReloadActionExecute, false},
        {&TMainForm::m_fileConvertToUtf8Action, "FileConvertToUtf8Action", "&Convert to UTF-8", K(),
         "Convert the translation to UTF-8, which holds every character: its texts, its charset "
         "and the files saved from it",
         "", "", &TMainForm::FileConvertToUtf8ActionExecute, false},
        {&TMainForm::m_fileClearRecentAction, "FileClearRecentAction", "&Clear recent files", K(),
         "Forget the files opened recently", "", "", &TMainForm::FileClearRecentActionExecute,
         false},
        {&TMainForm::m_fileExitAction, "FileExitAction", "E&xit", K(Qt::ALT | Qt::Key_X),
         "Exit from program", "application-exit", "exit", &TMainForm::FileExitActionExecute, false},
        {&TMainForm::m_editFindAction, "EditFindAction", "&Find...", K(Qt::CTRL | Qt::Key_F),
         "Search text in strings", "edit-find", "find", &TMainForm::EditFindActionExecute, false},
        {&TMainForm::m_editAgainAction, "EditAgainAction", "Find a&gain", K(Qt::CTRL | Qt::Key_G),
         "Search next occurence of text", "go-down-search", "findagain",
         &TMainForm::EditAgainActionExecute, false},
        {&TMainForm::m_nextLatinAction, "NextLatinAction", "Next un&translated",
         K(Qt::CTRL | Qt::Key_L), "Find nearest untranslated string", "go-next", "nextuntranslated",
         nullptr, false},
        {&TMainForm::m_nextMissingAction, "NextMissingAction", "Next &missing",
         K(Qt::CTRL | Qt::Key_M),
         "Search nearest string existing in template file, but missing in translation file",
         "go-last", "nextmissing", nullptr, false},
        {&TMainForm::m_nextProblemAction, "NextProblemAction", "Next &problem", K(Qt::Key_F8),
         "Go to the next translation the checks find fault with", "", "",
         &TMainForm::NextProblemActionExecute, false},
        {&TMainForm::m_setupFontAction, "SetupFontAction", "&Font...", K(), "Set strings font",
         "preferences-desktop-font", "font", &TMainForm::SetupFontActionExecute, false},
        {&TMainForm::m_showGridAction, "ShowGridAction", "&Grid lines", K(),
         "Show strings grid divider lines", "view-grid", "grid", &TMainForm::ShowGridActionExecute,
         true},
        {&TMainForm::m_helpAboutAction, "HelpAboutAction", "&About...", K(), "About this program",
         "help-about", "about", &TMainForm::HelpAboutActionExecute, false},
        {&TMainForm::m_helpCreditsAction, "HelpCreditsAction", "&Credits...", K(), "Thanks to...",
         "help-contents", "credits", &TMainForm::HelpCreditsActionExecute, false},
        {&TMainForm::m_showOriginalAction, "ShowOriginalAction", "&Original text", K(),
         "Show original (untranslated) text instead of keywords (for Vorlane 5.x)",
         "format-text-direction-ltr", "original", &TMainForm::ShowOriginalActionExecute, true},
        {&TMainForm::m_viewToolBarAction, "ViewToolBarAction", "&Toolbar", K(),
         "Show panel with tool buttons", "configure-toolbars", "toolbar",
         &TMainForm::ViewToolBarActionExecute, true},
        {&TMainForm::m_templateLayoutAction, "TemplateLayoutAction", "As the &template", K(),
         "Save the template's lines, each phrase in the fixed spelling of its kind", "", "",
         &TMainForm::TemplateLayoutActionExecute, true},
        {&TMainForm::m_keepLayoutAction, "KeepLayoutAction", "&Keep line layout", K(),
         "Save each phrase line in the template's own layout, only its translation replaced", "",
         "", &TMainForm::KeepLayoutActionExecute, true},
        {&TMainForm::m_translationLayoutAction, "TranslationLayoutAction", "As the t&ranslation",
         K(),
         "Save the translation file as it was read, only the translations changed replaced and "
         "the phrases it lacks added",
         "", "", &TMainForm::TranslationLayoutActionExecute, true},
        {&TMainForm::m_editCopyAction, "EditCopyAction", "&Copy", K(Qt::CTRL | Qt::Key_C),
         "Copy selected text to clipboard", "edit-copy", "copy", &TMainForm::EditCopyActionExecute,
         false},
        {&TMainForm::m_editUndoAction, "EditUndoAction", "&Undo", K(Qt::CTRL | Qt::Key_Z),
         "Take back the last edit of a translation", "", "", &TMainForm::EditUndoActionExecute,
         false},
        {&TMainForm::m_editRedoAction, "EditRedoAction", "&Redo",
         K(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), "Make the edit taken back again", "", "",
         &TMainForm::EditRedoActionExecute, false},
        {&TMainForm::m_editCopyOriginalAction, "EditCopyOriginalAction",
         "Copy &original to translation", K(Qt::CTRL | Qt::Key_B),
         "Replace the translation with the original text", "", "",
         &TMainForm::EditCopyOriginalActionExecute, false},
        {&TMainForm::m_editRemoveObsoleteAction, "EditRemoveObsoleteAction",
         "Remove o&bsolete phrases", K(),
         "Take out the phrases the translation has and the template does not", "", "",
         &TMainForm::EditRemoveObsoleteActionExecute, false},
        {&TMainForm::m_editDoneNextAction, "EditDoneNextAction", "&Done and next",
         K(Qt::CTRL | Qt::Key_Return),
         "Mark this phrase translated, also when its text stays the original's, and go to the "
         "next one that needs work",
         "", "", &TMainForm::EditDoneNextActionExecute, false},
        {&TMainForm::m_editNeedsReviewAction, "EditNeedsReviewAction", "Needs re&view",
         K(Qt::CTRL | Qt::Key_U), "Mark this phrase to be looked at again, or take the mark away",
         "", "", &TMainForm::EditNeedsReviewActionExecute, true},
        {&TMainForm::m_viewDetailsAction, "ViewDetailsAction", "&Details pane", K(),
         "Show the current phrase whole below the grid; F6 moves between the grid and the pane", "",
         "", &TMainForm::ViewDetailsActionExecute, true},
        {&TMainForm::m_viewSwitchPaneAction, "ViewSwitchPaneAction", "S&witch pane", K(Qt::Key_F6),
         "Move the keyboard focus between the grid and the details pane", "", "",
         &TMainForm::ViewSwitchPaneActionExecute, false},
        {&TMainForm::m_relatedLanguageAction, "RelatedLanguageAction",
         QT_TRANSLATE_NOOP("TMainForm", "&Related language..."), K(),
         QT_TRANSLATE_NOOP("TMainForm",
                           "The language whose translations the memory suggests when the "
                           "translation's own language has none"),
         "", "", &TMainForm::RelatedLanguageActionExecute, false},
        {&TMainForm::m_editPreTranslateAction, "EditPreTranslateAction",
         QT_TRANSLATE_NOOP("TMainForm", "&Pre-translate"), K(),
         QT_TRANSLATE_NOOP("TMainForm",
                           "Fill every missing and untranslated phrase whose original the "
                           "translation memory holds, and mark it for review"),
         "", "", &TMainForm::EditPreTranslateActionExecute, false},
        {&TMainForm::m_editPreTranslateFuzzyAction, "EditPreTranslateFuzzyAction",
         QT_TRANSLATE_NOOP("TMainForm", "Pre-translate with &similar originals"), K(),
         QT_TRANSLATE_NOOP("TMainForm",
                           "Pre-translate, also from originals at least 75 % alike where the "
                           "memory holds no exact one"),
         "", "", &TMainForm::EditPreTranslateFuzzyActionExecute, false},
        {&TMainForm::m_importTmxAction, "ImportTmxAction",
         QT_TRANSLATE_NOOP("TMainForm", "&Import TMX..."), K(),
         QT_TRANSLATE_NOOP("TMainForm",
                           "Add the segments of a TMX file from another translation tool to the "
                           "translation memory"),
         "", "", &TMainForm::ImportTmxActionExecute, false},
        {&TMainForm::m_exportTmxAction, "ExportTmxAction",
         QT_TRANSLATE_NOOP("TMainForm", "E&xport TMX..."), K(),
         QT_TRANSLATE_NOOP("TMainForm", "Write the whole translation memory to a TMX file"), "", "",
         &TMainForm::ExportTmxActionExecute, false},
    };
    // Every shortcut the window owns, gathered so that the grid and the details pane can leave
    // these keys to the window. The pane's event filter passes them on, except the Copy keys.
    QList<QKeySequence> shortcuts;
    for (const ActionEntry& s : entries) {
        // The icon may be null (see ActionIcon); the caption is translated in TMainForm's context,
        // the same context the QT_TRANSLATE_NOOP rows are marked in.
        auto* action = new QAction(ActionIcon(s.themeIcon, s.image), tr(s.caption), this);
        action->setObjectName(QString::fromLatin1(s.name));
        action->setShortcut(s.shortcut);
        // Shortcuts work anywhere in the window, also while a cell is being edited.
        action->setShortcutContext(Qt::WindowShortcut);
        action->setToolTip(tr(s.hint));
        // The hint goes only into the tool tip; the status tip stays empty.
        action->setStatusTip(QString());
        action->setCheckable(s.checkable);
        // Rows with K() add no empty sequence to the list.
        if (!s.shortcut.isEmpty())
            shortcuts.append(s.shortcut);
        addAction(action);
        // Stores the pointer into the member named by the row, for example m_fileNewAction for the
        // first row.
        this->*s.slot = action;
        // fn is captured by value, so the lambda does not depend on the entries array, which is
        // gone once this function returns.
        if (s.execute) {
            // The one guard of every command. Afterwards the rules are applied again: checkable
            // actions take their mark from the state, never from the click, and a dialog the
            // command showed may have changed what the rules read.
            connect(action, &QAction::triggered, this, [this, fn = s.execute] {
                // The inner lambda runs at once, so capturing fn and this by reference there is
                // enough.
                Guarded([&] { (this->*fn)(); });
                UpdateActions();
            });
        }
    }
    // Alt+1 to Alt+5 put the details pane's suggestions in, as its lines name them.
    QList<QKeySequence> suggestionKeys;
    // One action per element of m_insertSuggestionActions. Index i gets Alt plus the digit key
    // i+1; for example, i = 2 gives Alt+3 and the caption "Suggestion &3".
    for (int i = 0; i < int(m_insertSuggestionActions.size()); ++i) {
        auto* action = new QAction(tr("Suggestion &%1").arg(i + 1), this);
        action->setObjectName(QStringLiteral("InsertSuggestion%1Action").arg(i + 1));
        action->setShortcut(K(Qt::ALT | Qt::Key(Qt::Key_1 + i)));
        action->setShortcutContext(Qt::WindowShortcut);
        action->setToolTip(
            tr("Replace the translation with suggestion %1 of the details pane").arg(i + 1));
        // Each key goes into two lists: the window's list, so the editors let it through, and
        // suggestionKeys, so the pane can label its lines.
        shortcuts.append(action->shortcut());
        suggestionKeys.append(action->shortcut());
        addAction(action);
        // The loop bound comes from the container's own size, so the index stays in range.
        m_insertSuggestionActions[size_t(i)] = action;
        // i is captured by value, so each action inserts its own suggestion, and UpdateActions
        // runs after it like after any other command.
        connect(action, &QAction::triggered, this, [this, i] {
            Guarded([&] { InsertSuggestion(i); });
            UpdateActions();
        });
    }
    // The pane shows key i, in its native text form, at the start of suggestion line i; a line
    // without a key gets an empty one from value(i).
    m_details->SetSuggestionKeys(suggestionKeys);
    // Second keys: Redo is Ctrl+Y on some desktops and Ctrl+Shift+Z on others; Enter is the
    // keypad's Return.
    const std::pair<QAction*, QKeySequence> secondKeys[] = {
        {m_editRedoAction, K(Qt::CTRL | Qt::Key_Y)},
        {m_editDoneNextAction, K(Qt::CTRL | Qt::Key_Enter)}};
    // setShortcuts keeps the table's key first, so shortcut() still returns it; the added key is
    // appended to the window's list as well.
    for (const auto& [action, key] : secondKeys) {
        action->setShortcuts({action->shortcut(), key});
        shortcuts.append(key);
    }
    // These two rows had a null execute, so the table loop made no connection for them; they are
    // run through the helpers here.
    connect(m_nextLatinAction, &QAction::triggered, this,
            [this] { Guarded([&] { ExecuteNextLatin(this); }); });
    connect(m_nextMissingAction, &QAction::triggered, this,
            [this] { Guarded([&] { ExecuteNextMissing(this); }); });

    // The order of these rows is the order of the View menu's entries and of the tool bar box's
    // items. UpdateActions relies on item i of the box being action i of the group.
    const FilterEntry filters[] = {
        {&TMainForm::m_filterAllAction, PhraseFilter::All, "FilterAllAction", "&All phrases",
         K(Qt::CTRL | Qt::Key_1), "Show every phrase"},
        {&TMainForm::m_filterNeedsWorkAction, PhraseFilter::NeedsWork, "FilterNeedsWorkAction",
         "&Needs work", K(Qt::CTRL | Qt::Key_2),
         "Show only missing and untranslated phrases and those that need review"},
        {&TMainForm::m_filterMissingAction, PhraseFilter::Missing, "FilterMissingAction",
         "&Missing", K(Qt::CTRL | Qt::Key_3), "Show only phrases missing in the translation file"},
        {&TMainForm::m_filterUntranslatedAction, PhraseFilter::Untranslated,
         "FilterUntranslatedAction", "&Untranslated", K(Qt::CTRL | Qt::Key_4),
         "Show only phrases still equal to the template's text"},
        {&TMainForm::m_filterTranslatedAction, PhraseFilter::Translated, "FilterTranslatedAction",
         "&Translated", K(Qt::CTRL | Qt::Key_5), "Show only translated phrases"},
        {&TMainForm::m_filterWithProblemsAction, PhraseFilter::WithProblems,
         "FilterWithProblemsAction", "With &problems", K(Qt::CTRL | Qt::Key_6),
         "Show only translations the checks find fault with"},
        {&TMainForm::m_filterObsoleteAction, PhraseFilter::Obsolete, "FilterObsoleteAction",
         "O&bsolete", K(Qt::CTRL | Qt::Key_7),
         "Show only phrases the translation has and the template does not"},
        {&TMainForm::m_filterNeedsReviewAction, PhraseFilter::NeedsReview,
         "FilterNeedsReviewAction", "Needs re&view", K(Qt::CTRL | Qt::Key_8),
         "Show only phrases marked to be looked at again, or whose original changed"},
    };
    // A QActionGroup is exclusive by default, so checking one filter unchecks the others.
    m_filterGroup = new QActionGroup(this);
    for (const FilterEntry& f : filters) {
        // Making the group the parent also adds the action to the group.
        auto* action = new QAction(tr(f.caption), m_filterGroup);
        action->setObjectName(QString::fromLatin1(f.name));
        action->setShortcut(f.shortcut);
        action->setShortcutContext(Qt::WindowShortcut);
        action->setToolTip(tr(f.hint));
        action->setCheckable(true);
        // Example: the Missing row stores int(PhraseFilter::Missing); when the model reports that
        // filter, UpdateActions checks this action and selects item 2 of the box.
        action->setData(int(f.filter));
        shortcuts.append(f.shortcut);
        addAction(action);
        this->*f.slot = action;
        // The mark then follows the model's Filter() through UpdateActions, not the click itself.
        connect(action, &QAction::triggered, this, [this, filter = f.filter] {
            Guarded([&] { SetPhraseFilter(filter); });
            UpdateActions();
        });
    }
    // The layout of saved files is one of three.
    m_layoutGroup = new QActionGroup(this);
    // The three rows were made checkable in the table; this exclusive group keeps one of them
    // checked. UpdateActions sets which one from m_doc.Layout().
    for (QAction* a : {m_templateLayoutAction, m_keepLayoutAction, m_translationLayoutAction})
        m_layoutGroup->addAction(a);
    // F10 reaches the menu bar, as in other desktop programs: its first menu opens, and the
    // arrow keys walk on from there.
    auto* menuBarKey = new QAction(tr("Menu bar"), this);
    menuBarKey->setObjectName(QStringLiteral("MenuBarAction"));
    menuBarKey->setShortcut(K(Qt::Key_F10));
    menuBarKey->setShortcutContext(Qt::WindowShortcut);
    shortcuts.append(menuBarKey->shortcut());
    addAction(menuBarKey);
    connect(menuBarKey, &QAction::triggered, this, [this] {
        // With an empty menu bar the key does nothing.
        const QList<QAction*> menus = menuBar()->actions();
        if (!menus.isEmpty())
            menuBar()->setActiveAction(menus.constFirst());
    });
    // The list now holds the table's keys, the suggestion keys, the second keys, the filter keys
    // and F10.
    m_details->SetWindowShortcuts(shortcuts);
    m_grid->SetWindowShortcuts(shortcuts);
}

// Lays out the menu bar and the tool bar from the actions CreateActions made. Opening a menu runs
// UpdateActions; m_toolBar, which is set here, is what lets UpdateActions run at all.
void TMainForm::CreateMenusAndToolBar()
{
    // A null entry becomes a separator. Menus built without this helper (View, Insert suggestion,
    // Encoding) connect aboutToShow to UpdateActions themselves.
    auto add = [this](QMenu* menu, std::initializer_list<QAction*> actions) {
        for (QAction* a : actions) {
            if (a)
                menu->addAction(a);
            else
                menu->addSeparator();
        }
        // Menus show the rules' current state the moment they open.
        connect(menu, &QMenu::aboutToShow, this, &TMainForm::UpdateActions);
    };
    // The recent files' entries change with every file opened; they are listed as it opens.
    m_recentMenu = new QMenu(QStringLiteral("Recent &files"), this);
    m_recentMenu->setObjectName(QStringLiteral("RecentMenu"));
    m_recentMenu->setToolTipsVisible(true); // the full names, and which file is missing
    // Rebuilt each time it opens, so the entries reflect the recent list at that moment.
    connect(m_recentMenu, &QMenu::aboutToShow, this, &TMainForm::UpdateRecentMenu);
    add(menuBar()->addMenu(QStringLiteral("&File")),
        {m_fileNewAction, m_fileOpenAction, m_fileReloadAction, m_fileSaveAction,
         m_fileSaveAsAction, nullptr, m_fileConvertToUtf8Action, nullptr,
         m_recentMenu->menuAction(), nullptr, m_fileExitAction});
    QMenu* edit = menuBar()->addMenu(QStringLiteral("Edit"));
    add(edit, {m_editUndoAction, m_editRedoAction, nullptr, m_editFindAction, m_editAgainAction,
               m_nextLatinAction, m_nextMissingAction, m_nextProblemAction, m_editDoneNextAction,
               m_editNeedsReviewAction, nullptr, m_editCopyAction, m_editCopyOriginalAction,
               nullptr, m_editRemoveObsoleteAction, nullptr, m_editPreTranslateAction,
               m_editPreTranslateFuzzyAction});
    // Created after add(edit, …), so it sits at the end of the Edit menu and needs its own
    // connection to UpdateActions.
    QMenu* suggestions = edit->addMenu(tr("Insert &suggestion"));
    suggestions->setObjectName(QStringLiteral("SuggestionMenu"));
    for (QAction* a : m_insertSuggestionActions)
        suggestions->addAction(a);
    connect(suggestions, &QMenu::aboutToShow, this, &TMainForm::UpdateActions);
    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    view->setObjectName(QStringLiteral("ViewMenu"));
    // The filter actions appear in the group's order, the same order the tool bar box uses.
    view->addActions(m_filterGroup->actions());
    view->addSeparator();
    view->addAction(m_viewDetailsAction);
    connect(view, &QMenu::aboutToShow, this, &TMainForm::UpdateActions);
    // The trailing nullptr gives a separator before the Save layout submenu.
    QMenu* options = menuBar()->addMenu(tr("&Options"));
    add(options, {m_viewToolBarAction, nullptr, m_setupFontAction, m_showGridAction,
                  m_showOriginalAction, nullptr});
    QMenu* layout = options->addMenu(tr("Save &layout"));
    layout->setObjectName(QStringLiteral("LayoutMenu"));
    add(layout, {m_templateLayoutAction, m_keepLayoutAction, m_translationLayoutAction});
    // Added directly, so these follow the layout submenu, and the Options menu's UpdateActions
    // hook from add() covers them.
    options->addAction(m_relatedLanguageAction);
    options->addAction(m_importTmxAction);
    options->addAction(m_exportTmxAction);

    CreateChecksMenu(options);

    // The document's encoding: detected from the files, or one chosen here.
    options->addSeparator();
    // The entries are checked by UpdateActions against m_encodingName, and only while this menu
    // exists.
    m_encodingMenu = options->addMenu(tr("&Encoding"));
    m_encodingMenu->setObjectName(QStringLiteral("EncodingMenu"));
    // An exclusive group: one encoding is checked at a time.
    auto* group = new QActionGroup(this);
    // The empty name comes first and stands for Automatic; UpdateActions checks it while
    // m_encodingName is empty.
    const QList<QByteArray> encodings = {"",
                                         "UTF-8",
                                         "windows-1250",
                                         "windows-1251",
                                         "windows-1252",
                                         "windows-1253",
                                         "windows-1254",
                                         "windows-1255",
                                         "windows-1256",
                                         "windows-1257",
                                         "windows-1258",
                                         "windows-874",
                                         "Shift_JIS",
                                         "GBK",
                                         "Big5",
                                         "windows-949",
                                         "ISO-8859-1",
                                         "ISO-8859-2",
                                         "ISO-8859-5",
                                         "ISO-8859-15",
                                         "KOI8-R",
                                         "KOI8-U",
                                         "CP866"};
    for (const QByteArray& name : encodings) {
        QAction* a =
            m_encodingMenu->addAction(name.isEmpty() ? tr("Automatic") : QString::fromLatin1(name));
        a->setCheckable(true);
        // The name is kept as a QByteArray and compared byte for byte with m_encodingName.
        a->setData(name);
        group->addAction(a);
        connect(a, &QAction::triggered, this, [this, name] { ChooseEncoding(name); });
        // A separator follows Automatic only, setting it apart from the named encodings.
        if (name.isEmpty())
            m_encodingMenu->addSeparator();
    }
    connect(m_encodingMenu, &QMenu::aboutToShow, this, &TMainForm::UpdateActions);

    add(menuBar()->addMenu(QStringLiteral("&Help")), {m_helpCreditsAction, m_helpAboutAction});

    // Once this is set, UpdateActions no longer returns early.
    m_toolBar = addToolBar(QStringLiteral("ToolBar"));
    m_toolBar->setObjectName(QStringLiteral("ToolBar"));
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    // The same 24×24 size ActionIcon tests theme icons at.
    m_toolBar->setIconSize(QSize(24, 24));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Disabling the toggle, together with NoContextMenu on the window, removes the window's other
    // ways of showing or hiding the bar.
    m_toolBar->toggleViewAction()->setEnabled(false); // only Options > Toolbar brings it back
    setContextMenuPolicy(Qt::NoContextMenu);
    // A nullptr becomes a separator, as in the menus.
    QAction* const toolBarOrder[] = {m_fileNewAction,      m_fileOpenAction,
                                     m_fileSaveAction,     m_fileSaveAsAction,
                                     m_fileExitAction,     nullptr,
                                     m_editFindAction,     m_editAgainAction,
                                     m_nextLatinAction,    m_nextMissingAction,
                                     m_editCopyAction,     nullptr,
                                     m_setupFontAction,    m_showGridAction,
                                     m_showOriginalAction, nullptr,
                                     m_helpCreditsAction,  m_helpAboutAction};
    for (QAction* a : toolBarOrder) {
        if (a)
            m_toolBar->addAction(a);
        else
            m_toolBar->addSeparator();
    }
    // The filter, as the View menu chooses it; never a focus taker, like the buttons.
    m_toolBar->addSeparator();
    // Picks the filter like the View menu does; its index mirrors the filter group's order.
    m_filterBox = new QComboBox(m_toolBar);
    m_filterBox->setObjectName(QStringLiteral("FilterBox"));
    m_filterBox->setToolTip(QStringLiteral("Phrases shown"));
    m_filterBox->setFocusPolicy(Qt::NoFocus);
    m_filterBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    for (QAction* a : m_filterGroup->actions())
        m_filterBox->addItem(a->iconText());
    connect(m_filterBox, &QComboBox::activated, this,
            [this](int i) { m_filterGroup->actions().at(i)->trigger(); });
    m_toolBar->addWidget(m_filterBox);
    // The last button hides the bar; it has no action of its own in the menus.
    auto* hide = new QToolButton(m_toolBar);
    hide->setObjectName(QStringLiteral("ToolBarButton"));
    // Uses the same fallback as the actions: a drawable "window-close" theme icon, else the
    // bundled hidetoolbar images.
    hide->setIcon(ActionIcon("window-close", "hidetoolbar"));
    hide->setToolTip(QStringLiteral("Hide toolbar"));
    hide->setAutoRaise(true);
    connect(hide, &QToolButton::clicked, this, &TMainForm::ToolBarButtonClick);
    m_toolBar->addWidget(hide);
    // The grid is the window's one control with the keyboard focus; its arrow keys must keep
    // moving the cell whatever was clicked (the bar's overflow button included).
    for (QToolButton* button : m_toolBar->findChildren<QToolButton*>())
        button->setFocusPolicy(Qt::NoFocus);
}

// Recomputes every action's enabled and checked state from the document, the history, the pane,
// the model and the running TMX transfer. It runs after each command and as each menu opens, and
// it returns until the tool bar exists.
void TMainForm::UpdateActions()
{
    if (!m_toolBar)
        return; // still being built
    const bool loaded = m_doc.IsDocumentLoaded();
    // Save depends on the modified flag alone, not on a document being loaded.
    m_fileSaveAction->setEnabled(m_doc.Modified());
    m_fileSaveAsAction->setEnabled(loaded);
    // Reload also needs a template path, which a loaded translation may lack.
    m_fileReloadAction->setEnabled(loaded && !m_doc.TemplatePath().IsEmpty());
    // Offered only while the current codec is not UTF-8 already.
    m_fileConvertToUtf8Action->setEnabled(loaded && !m_codec.IsUtf8());
    m_editFindAction->setEnabled(loaded);
    // Find again also needs the find form to have been made and to hold a search text.
    m_editAgainAction->setEnabled(loaded && m_findForm && m_findForm->HasSearchText());
    m_nextLatinAction->setEnabled(loaded);
    m_nextMissingAction->setEnabled(loaded);
    m_nextProblemAction->setEnabled(loaded);
    m_editCopyAction->setEnabled(loaded);
    m_editUndoAction->setEnabled(m_history->CanUndo());
    m_editRedoAction->setEnabled(m_history->CanRedo());
    m_editCopyOriginalAction->setEnabled(loaded);
    // Enabled only when the statistics count at least one obsolete phrase.
    m_editRemoveObsoleteAction->setEnabled(loaded && m_doc.Statistics().obsolete > 0);
    m_editDoneNextAction->setEnabled(loaded);
    m_editPreTranslateAction->setEnabled(loaded);
    m_editPreTranslateFuzzyAction->setEnabled(loaded);
    // With no transfer object yet, both TMX commands are on, loaded document or not; while one
    // runs, both are off.
    m_importTmxAction->setEnabled(!m_tmxTransfer || !m_tmxTransfer->Running());
    m_exportTmxAction->setEnabled(!m_tmxTransfer || !m_tmxTransfer->Running());
    {
        // May be negative when no phrase is current; the check below then stays off.
        const int phrase = CurrentPhrase();
        m_editNeedsReviewAction->setEnabled(loaded && m_doc.PhraseEditable(phrase));
        // Checked only in the tsNeedsReview state.
        m_editNeedsReviewAction->setChecked(phrase >= 0 && m_doc.PhraseState(phrase) ==
                                                               TranslationState::tsNeedsReview);
    }
    // On while the pane offers suggestions, a key without one included: its digit is never
    // typed into the translation instead.
    for (QAction* a : m_insertSuggestionActions)
        a->setEnabled(loaded && m_details->MemoryOn() && !m_details->isHidden());
    // The pane's visibility is the source of the mark, so a trigger that fails to show the pane
    // leaves the action unchecked.
    m_viewDetailsAction->setChecked(!m_details->isHidden());
    m_viewSwitchPaneAction->setEnabled(!m_details->isHidden());
    // Checked whenever the grid's line width is not zero.
    m_showGridAction->setChecked(m_grid->GridLineWidth() != 0);
    m_showOriginalAction->setChecked(m_doc.ShowOriginal());
    m_templateLayoutAction->setChecked(m_doc.Layout() == SaveLayout::Template);
    m_keepLayoutAction->setChecked(m_doc.Layout() == SaveLayout::Lines);
    m_translationLayoutAction->setChecked(m_doc.Layout() == SaveLayout::Translation);
    m_viewToolBarAction->setChecked(!m_toolBar->isHidden());
    const QList<QAction*> filters = m_filterGroup->actions();
    for (int i = 0; i < filters.size(); ++i) {
        // Every action of the group is compared; the one whose data equals the model's filter is
        // checked and its index is selected in the box.
        if (filters[i]->data().toInt() == int(m_model->Filter())) {
            filters[i]->setChecked(true);
            // Blocks the box's signals while it is set to follow the model, so nothing is
            // triggered again.
            const QSignalBlocker quiet(m_filterBox);
            m_filterBox->setCurrentIndex(i);
        }
    }
    // The checks menu may not exist; each of its actions carries a PhraseCheck value as an int in
    // its data.
    if (m_checksMenu) {
        for (QAction* a : m_checksMenu->actions())
            a->setChecked(m_model->Problems().Enabled().Contains(PhraseCheck(a->data().toInt())));
    }
    if (m_encodingMenu) {
        for (QAction* a : m_encodingMenu->actions())
            if (a->isCheckable())
                a->setChecked(a->data().toByteArray() == m_encodingName);
    }
}
