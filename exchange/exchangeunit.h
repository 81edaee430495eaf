#pragma once
// A phrase as other translation tools take it: one unit of a PO or XLIFF file, its key, the
// original and the translation as Unicode text, and a state those tools know.
//
// Texts hold each code part of a value between CodeMarkOpen and CodeMarkClose, the code as the
// window shows it (ShownCodePart): the PO file writes it as ⟨code⟩, as the grid shows a token,
// and XLIFF as a <ph> element, which translation tools keep apart from the text.
#include "errors.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringView>

/// Around a code part in a unit's text: the characters of the text form's code marks
/// (PhpCodeOpen, PhpCodeClose), which neither format lets into a text.
inline constexpr QChar CodeMarkOpen = u'\x0e';
inline constexpr QChar CodeMarkClose = u'\x0f';
/// How a PO file shows a code part: between the brackets the grid shows tokens in.
inline constexpr QChar CodeBracketOpen = QChar(0x27e8);  // ⟨
inline constexpr QChar CodeBracketClose = QChar(0x27e9); // ⟩

/// What the other tool is told of a translation, and tells back.
enum class UnitState : quint8 {
    New,         ///< no translation yet (missing, or still the original's text)
    Translated,  ///< translated and accepted
    NeedsReview, ///< translated, to be looked at again (PO fuzzy)
};

/// One phrase in an exchange file.
struct ExchangeUnit
{
    QString key;
    QString source; ///< the original, code parts marked
    QString target; ///< the translation, code parts marked; empty when there is none
    UnitState state = UnitState::New;
    /// Read: whether the file gives a translation. A PO msgstr that is empty gives none; an
    /// XLIFF target gives one when it has text or a state that says it is translated.
    bool hasTarget = false;
    /// Read from a PO file: code parts are ⟨code⟩ in plain text, resolved only against the
    /// phrase's own code parts, never marked.
    bool bracketedCode = false;
    /// Written: the template's line (from 1). Read: the line of the unit in the exchange file.
    int line = 0;
    /// Read: why the unit cannot be taken (a plural entry, an element this program does not
    /// write); the unit is refused with it.
    QString problem;
};

/// An exchange file that cannot be read: the message, and the line (from 1) it is about.
class EExchangeReadError : public Exception
{
public:
    EExchangeReadError(qint64 line, const QString& message) : Exception(message), m_line(line) {}
    qint64 Line() const { return m_line; }

private:
    qint64 m_line;
};

/// What a file of units says about the pair it came from.
struct ExchangeHeader
{
    QString templateName;    ///< the template as the command line named it
    QString translationName; ///< the translation as the command line named it
    QString sourceLanguage;  ///< a language code (languagecode.h); may be empty
    QString targetLanguage;  ///< may be empty
    QDateTime revised;       ///< when the translation last changed
    QString generator;       ///< the program and its version
};

/// How the window shows a code part: a variable the reader kept from inside a string as a
/// string of its own ("$name", "{$user->name}") shows as it stands in that string; other code
/// shows as written.
inline QStringView ShownCodePart(QStringView code)
{
    if (code.size() >= 3 && code.front() == u'"' && code.back() == u'"' &&
        (code[1] == u'$' || code[1] == u'{'))
        return code.sliced(1, code.size() - 2);
    return code;
}

/// text with each marked code part as ⟨code⟩, as a PO file holds it.
inline QString BracketedCode(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        out += c == CodeMarkOpen ? CodeBracketOpen : c == CodeMarkClose ? CodeBracketClose : c;
    return out;
}
