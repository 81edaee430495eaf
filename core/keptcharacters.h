#pragma once
// Characters the document's encoding cannot hold, kept in its stored bytes until they can be
// written: as HTML entities, or as themselves once the document is converted to UTF-8.
//
// A kept character is stored as KeptOpen, its code point in decimal ASCII digits, KeptClose:
// "\x10" "8217" "\x11" for ’. Both marks are ASCII control bytes below 0x20, so no lead byte of a
// double-byte encoding takes them or the digits after them as its trail, case folding leaves the
// form as it is, and a search for the character (encoded the same way) finds it byte for byte.
// They are neither the code-part marks of phpvalue.h (0x0E, 0x0F) nor a byte any language
// file's text holds. TextCodec decodes the form back to its character; no file gets it:
// PhraseDocument writes a value holding one with HTML entities instead.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <optional>

inline constexpr char KeptOpen = '\x10';
inline constexpr char KeptClose = '\x11';

/// The stored form of c.
QByteArray KeptForm(char32_t c);

/// A kept character read from stored bytes.
struct KeptCharacter
{
    char32_t character = 0;
    qsizetype length = 0; ///< of its stored form, marks included
};

/// The kept character whose form begins at bytes[at], or nothing when no well-formed one does.
std::optional<KeptCharacter> ReadKeptCharacter(QByteArrayView bytes, qsizetype at);

/// Whether bytes hold a kept character.
bool HasKeptCharacters(QByteArrayView bytes);

/// The kept characters of bytes, each once, in the order they first stand.
QList<char32_t> KeptCharacters(QByteArrayView bytes);

/// c as an HTML entity: named where HTML 4 names it (&rsquo; &euro;), else numeric (&#128512;).
QByteArray HtmlEntity(char32_t c);

/// The character an entity names (&rsquo; as HTML 4 names it, &#8217;, &#x2019;), or nothing.
std::optional<char32_t> EntityCharacter(QByteArrayView entity);

/// bytes with every kept character written as its HTML entity.
QByteArray KeptAsEntities(QByteArrayView bytes);
