#pragma once
#include "phrasedatabase.h"

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QWidget>
#include <optional>

class EditHistory;
class PhraseDocument;
class PhraseTableModel;
class QKeyEvent;
class QLabel;
class QPlainTextEdit;
class TextCodec;

/// The pane below the grid that shows the current phrase whole: its key, its template line, its
/// original text wrapped, and its translation in an editor of several lines' room.
///
/// The translation editor stores like the grid's cell editor: every change goes to the document
/// at once through the model, so the grid and the progress field follow; a change the encoding
/// cannot write is taken back. Line breaks show as breaks: Shift+Enter makes one (Enter none), a
/// pasted text keeps its lines where the original has lines, else they are joined with blanks.
/// Code parts show as tokens, which go or move whole and take no typing. What the pane types
/// between its first change to a phrase and leaving that phrase is one step of the edit history;
/// Esc puts back the text the phrase had before it. While hidden the pane reads nothing and takes
/// no focus.
///
/// It edits what the grid's cells do not (PhraseTableModel::PaneEditRole): values with line
/// breaks or code parts, and long values.
///
/// Below the translation it lists what the translation memory suggests for the original, each
/// line naming the key that puts it into the translation, how alike its original is and where it
/// was translated. The pane asks for them (SuggestionsWanted) and the window answers
/// (ShowSuggestions) when the lookup is done; the pane never waits for it. Where the template's
/// original changed since the translation was made, the original it was made for shows beside
/// the new one, the words removed and put in marked by colour and by strike-through and
/// underline.
///
/// A long value (LongValueSize) with no break of its own is laid out in blocks of a few thousand
/// characters, so that a keystroke costs one block's layout, not the whole text's. Those breaks
/// are the pane's own: the text shown and the caret's place are those of the value as one line.
class DetailsPane : public QWidget
{
    Q_OBJECT
public:
    DetailsPane(const PhraseDocument& document, PhraseTableModel& model, const TextCodec& codec,
                EditHistory& history, QWidget* parent = nullptr);

    /// Shows phrase (-1 for none). An edit the pane has open on another phrase ends first.
    void ShowPhrase(int phrase);
    int Phrase() const { return m_phrase; }
    /// Reads the shown phrase's texts again (another encoding, a merge).
    void Reload();
    /// Ends the pane's open edit, if any; the focus stays where it is.
    void EndEdit();
    /// Gives the translation editor the keyboard focus.
    void FocusEditor();
    /// Types key into the translation editor, as into the cell the grid would have opened.
    void TypeKey(const QKeyEvent& key);
    /// Makes a line break in the translation, as Shift+Enter does: in place of the editor's
    /// selection, or at caret (a place in the translation as stored) when one is given.
    void InsertLineBreak(int caret = -1);
    /// The translation editor's text as the value it stores: code parts between CodeOpen and
    /// CodeClose, line breaks as the value spells them.
    QString EditorText() const;
    /// The original's text as the pane shows it, as a value likewise.
    QString OriginalText() const;
    bool EditorHasFocus() const;
    /// Key sequences that reach the window's actions even from the translation editor; Copy stays
    /// the editor's own, for the text selected in it.
    void SetWindowShortcuts(const QList<QKeySequence>& shortcuts);
    /// The grid's font, for the texts shown.
    void SetTextFont(const QFont& font);
    void setVisible(bool visible) override;

    // --- the translation memory's part
    /// The most suggestions the pane shows.
    static constexpr int SuggestionCount = 5;
    /// The language of the translation in the memory. Known, the pane asks for suggestions for
    /// each phrase it shows; empty (no memory, or no language known for the translation), it
    /// asks for none and shows no suggestions.
    void SetMemoryLanguage(const QString& language);
    bool MemoryOn() const { return !m_memoryLanguage.isEmpty(); }
    /// Shows suggestions for phrase, whose original is original (as SuggestionsWanted gave it);
    /// an answer for a phrase no longer shown, or for an original since changed, is dropped.
    void ShowSuggestions(int phrase, const QString& original, const QList<Suggestion>& suggestions);
    /// The suggestions shown, in order (the first is the one the first key puts in).
    const QList<Suggestion>& Suggestions() const { return m_suggestions; }
    /// The keys that put the suggestions in, in order: each suggestion's line names its own.
    void SetSuggestionKeys(const QList<QKeySequence>& keys);
    /// The originals translations were made for, by phrase, as the template's bytes, where the
    /// template's original has changed since; the window keeps them. The pane shows the one of
    /// the phrase it shows.
    void SetOldOriginals(const QHash<int, QByteArray>* oldOriginals);
    /// Shows the shown phrase's old original anew, after the window changed them.
    void UpdateOldOriginal();
    /// Asks for the shown phrase's suggestions anew (the languages asked for changed), or hides
    /// them where there are none to ask for.
    void RefreshSuggestions();

    QLabel* KeyLabel() const { return m_key; }
    QLabel* LineLabel() const { return m_line; }
    /// What the checks find in the phrase's translation, one line per problem.
    QLabel* ProblemsLabel() const { return m_problems; }
    QPlainTextEdit* OriginalView() const { return m_original; }
    QPlainTextEdit* TranslationEditor() const { return m_translation; }
    /// The original the translation was made for, shown while the phrase has one.
    QPlainTextEdit* OldOriginalView() const { return m_oldOriginal; }
    /// One line per suggestion shown; and what the pane says while it has none to show.
    const QList<QLabel*>& SuggestionLabels() const { return m_suggestionLabels; }
    QLabel* SuggestionStatus() const { return m_suggestionStatus; }

signals:
    /// The translation editor took the focus: an edit in the grid's cell editor ends.
    void EditorFocused();
    /// Esc in the translation editor, after its text was put back: the grid takes the focus.
    void LeaveRequested();
    /// A typed or pasted character cannot be written in the document's encoding.
    void CharacterRefused(QWidget* editor, const QString& character);
    /// A pasted text's lines were joined with blanks to go into a translation of one line.
    void LinesJoined(QWidget* editor);
    /// The shown phrase wants the memory's suggestions for its original.
    void SuggestionsWanted(int phrase, const QString& original);
    /// The suggestions shown changed.
    void SuggestionsChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnTextChanged();
    void OnTranslationChanged(int phrase);
    /// Puts text into the translation editor without storing it, the caret at caret.
    void SetEditorText(const QString& text, int caret);
    /// Stores the editor's text as the phrase's translation, as the cell editor stores it.
    void Store(const QString& text);
    void PutBackStartText();
    bool Editing() const;
    void ShowSuggestionLines();

    const PhraseDocument& m_doc;
    PhraseTableModel& m_model;
    const TextCodec& m_codec; // the window's; a new encoding is assigned into it
    EditHistory& m_history;
    QLabel* m_key;
    QLabel* m_line;
    QPlainTextEdit* m_original;
    QPlainTextEdit* m_translation;
    QLabel* m_problems;
    QWidget* m_oldOriginalBox;
    QPlainTextEdit* m_oldOriginal;
    QLabel* m_suggestionsCaption = nullptr;
    QWidget* m_suggestionsBox;
    QLabel* m_suggestionStatus;
    QList<QLabel*> m_suggestionLabels;
    QList<QKeySequence> m_windowShortcuts;
    QList<QKeySequence> m_suggestionKeys;
    const QHash<int, QByteArray>* m_oldOriginals = nullptr;
    QString m_memoryLanguage;
    // The original shown, and the one the suggestions shown (or asked for) are for: null while
    // none are asked for.
    QString m_originalText;
    QString m_suggestionsFor;
    // Whether the original shown carries the marks of a comparison with its old one.
    bool m_originalMarked = false;
    QList<Suggestion> m_suggestions;
    int m_phrase = -1;
    // The editor's text as last stored: a change the encoding refuses goes back to it.
    QString m_lastGood;
    // Set while the pane puts text into the editor itself: that is no typing to store.
    bool m_loading = false;
    // Set while the pane stores its text: the change it causes is the editor's text already.
    bool m_storing = false;
    // Whether the history's open edit is the pane's (it began with the pane's first change).
    bool m_editing = false;
};
