#pragma once
// Converting a document to UTF-8: its texts, the bytes the writer copies from its files, and the
// charset it declares for itself.
#include "phrasestore.h"

#include <QByteArray>
#include <QByteArrayView>

class TextCodec;

/// text, a text form in the convention of quote (' " h n, or 0 for a bracket line) read in from,
/// in UTF-8: what the translator sees of it (PhpTextShown) in UTF-8, where no character needs a
/// backslash after it; each kept character (keptcharacters.h) becomes itself, and in a " or
/// heredoc text a run of \x and octal escapes of bytes above 0x7F that makes whole characters of
/// from becomes those characters, since PHP would give their bytes in the old encoding.
QByteArray TextInUtf8(QByteArrayView text, char quote, const TextCodec& from);

/// text with each charset it declares for itself (FindEncodingDeclaration) naming UTF-8.
QByteArray DeclaringUtf8(QByteArrayView text);

/// A phrase's text naming UTF-8 where it declares a charset: a text holding one (a meta text's
/// charset=...), or a text that is the name a declaring key gives (_CHARSET, _ISO,
/// $lang['charset']). Any other text as it is.
QByteArray PhraseDeclaringUtf8(QByteArrayView key, QByteArrayView text);

/// store as it reads in from, in UTF-8: the template's and the last merged translation's text
/// converted as PHP reads it and read again (the bytes after a template's NUL or
/// __halt_compiler(); are data and stay as they are), every translation (TextInUtf8) and state as
/// store has it, the obsolete phrases too, and the charset the translation declares naming UTF-8.
PhraseStore StoreInUtf8(const PhraseStore& store, const TextCodec& from);
