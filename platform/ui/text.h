#pragma once

// Code page 936 texts to and from Qt's strings. Internal to platform/ui.

#include <QString>

#include <initializer_list>
#include <string>
#include <string_view>

namespace quenlo::ui::text {

QString toQString(std::string_view gbk);
std::string fromQString(const QString& text);

// A pattern of words.h with each "{}" replaced by the next of `values`. The pattern is converted
// before its placeholders are sought: a character's second byte may be "{" or "}".
QString fill(std::string_view gbkPattern, std::initializer_list<QString> values);

// A box's text: CR LF (or a lone CR or LF) becomes Qt's line break, and every line break found in
// a box (LF, paragraph or line separator) comes back as CR LF. Both run in linear time.
QString toBoxText(std::string_view gbk);
std::string fromBoxText(const QString& text);

// The same for texts that are UTF-8 already (the code of a UTF-8 target): straight to and from
// Unicode, never through the code page.
QString utf8ToBoxText(std::string_view utf8);
std::string utf8FromBoxText(const QString& text);

}  // namespace quenlo::ui::text
