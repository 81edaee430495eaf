#pragma once
#include <QByteArray>
#include <QList>
#include <QObject>
#include <optional>
#include <utility>
#include <vector>

class PhraseDocument;
class PhraseStore;
class QUndoStack;
class TextCodec;
struct ObsoletePhrase;
enum class TranslationState : quint8;

/// The document's undo history: one step per edit of one phrase's translation, from the moment
/// an editor starts on the phrase to the moment it leaves it, however many keystrokes it stored
/// on the way (each keystroke is in the document at once; the step records only where the edit
/// began and where it ended, state included).
///
/// Taking out the obsolete phrases is a step too: the phrases of the template keep their numbers
/// through it, so the edits' steps stay good on either side of it. So are writing kept characters
/// as entities, one step for all the phrases it changes, and the conversion to UTF-8, whose step
/// holds the phrases as they were: the steps before it hold texts in the old encoding, those
/// after it in UTF-8, and each runs on the phrases in the encoding it was taken in.
///
/// It also keeps the document's unsaved-changes flag: a step taken away from the state last
/// saved sets it, an undo or redo back onto that state clears it. Loads, merges and clears start
/// the history anew.
class EditHistory : public QObject
{
    Q_OBJECT
public:
    explicit EditHistory(PhraseDocument& document, QObject* parent = nullptr);
    ~EditHistory() override;

    QUndoStack* Stack() const { return m_stack; }

    /// Starts an edit of phrase: what it holds now is what its step goes back to. An edit still
    /// open on another phrase ends first.
    void BeginEdit(int phrase);
    /// Ends the open edit, if any: a step when the phrase's text or state differs from where the
    /// edit began; otherwise the unsaved-changes flag goes back to what it was then.
    void EndEdit();
    /// The phrase of the open edit, or -1.
    int EditedPhrase() const { return m_phrase; }
    /// The translation's bytes when the open edit began.
    const QByteArray& EditStartText() const { return m_startText; }
    /// Esc, after the text was put back: a phrase whose text is again the one the edit began
    /// with gets back that state too, so a letter typed and taken back leaves no translated
    /// phrase behind. The details pane puts back the text first with RevertEditText.
    void RevertEdit();
    /// Puts back the text the open edit began with, then its state (RevertEdit).
    void RevertEditText();
    /// Whether the open edit has changed its phrase so far (an undo would take something back).
    bool EditPending() const { return m_pending; }
    bool CanUndo() const;
    /// False while an edit is pending: ending it drops what could be redone.
    bool CanRedo() const;

    /// The document is about to be written: the open edit becomes a step and goes on as a new
    /// one from here, so that what is saved is a step's end.
    void Checkpoint();
    /// The document as it is now is on disk: the unsaved-changes flag clears, and comes back when
    /// an undo or redo leaves this state.
    void MarkSaved();

    /// Ends the open edit and takes back the last step, or does it again.
    void Undo();
    void Redo();

    /// Ends the open edit and takes the obsolete phrases out of the document, as one step;
    /// false when there are none.
    bool RemoveObsolete();

    /// Ends the open edit and gives each phrase of texts its text, as one step: with state, or
    /// its own state kept.
    void ReplaceTexts(const QList<std::pair<int, QByteArray>>& texts,
                      std::optional<TranslationState> state = std::nullopt);

    /// Ends the open edit and converts the document to UTF-8, its texts read in from
    /// (PhraseDocument::ConvertToUtf8), as one step. encodingBefore is the window's choice of
    /// encoding before it (empty for detection), which StoreReplaced gives back on its undo.
    /// Throws as the conversion does, the document and the history untouched.
    void ConvertToUtf8(const TextCodec& from, QByteArray encodingBefore);

signals:
    /// An undo or redo is about to put back phrase's translation, or has put it back.
    void AboutToRestore(int phrase);
    void Restored(int phrase);
    /// An edit began on phrase, or ended.
    void EditBegan(int phrase);
    void EditEnded(int phrase);
    /// What Undo or Redo can do changed.
    void AvailabilityChanged();
    /// The obsolete phrases are about to be taken out or put back (the rows are made anew), or
    /// were: putBack is then the first phrase put back, or -1 when they were taken out.
    void AboutToChangeObsolete();
    void ObsoleteChanged(int putBack);
    /// The document's phrases are about to be replaced by a conversion, its undo or its redo, or
    /// were: encoding is the choice of encoding (empty for detection) they are to be shown in.
    void AboutToReplaceStore();
    void StoreReplaced(const QByteArray& encoding);

private:
    class EditCommand;
    class ObsoleteCommand;
    class ConvertCommand;
    /// Takes the obsolete phrases out, or puts phrases back, without starting the history anew.
    std::vector<ObsoletePhrase> TakeObsolete();
    void PutBackObsolete(std::vector<ObsoletePhrase> phrases);
    /// Puts store in place of the document's phrases, to be shown in encoding; returns those.
    PhraseStore SwapStore(PhraseStore store, const QByteArray& encoding);
    void Start(int phrase);
    /// Ends the open edit; false when it left no step.
    bool Finish();
    void Restore(int phrase, const QByteArray& text, TranslationState state);
    void Clear();
    void OnTranslationChanged(int phrase);
    void SetPending(bool pending);

    PhraseDocument& m_doc;
    QUndoStack* m_stack;
    // The open edit: its phrase (-1 for none) and what it began from.
    int m_phrase = -1;
    QByteArray m_startText;
    TranslationState m_startState{};
    bool m_modifiedAtStart = false;
    bool m_pending = false;
    // Set while the history starts anew: the document keeps the flag its load or clear gave it.
    bool m_clearing = false;
    // Set while a step of its own remakes the document's rows (the obsolete phrases change, or
    // the phrases are converted): the document resets its rows, which starts no new history.
    bool m_remakingRows = false;
};
