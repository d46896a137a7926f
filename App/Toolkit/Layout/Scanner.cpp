#include "Toolkit/Layout/Scanner.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "CommonCpp/Check.hpp"
#include "Toolkit/FileResource/LineErrorText.hpp"

namespace Main::Ui::Framer::Parser {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool Match(char const*& p, char const* end, char const* text) {
  size_t const length = std::strlen(text);
  if (static_cast<size_t>(end - p) < length || std::memcmp(p, text, length) != 0) {
    return false;
  }
  p += length;
  return true;
}

LexResult Error(int64_t line, char const* at, char const* lineStart, std::string message) {
  LexResult result;
  result.line = line;
  result.column = at - lineStart + 1;
  result.message = Main::String(std::move(message));
  return result;
}

LexResult Made(Token&& token) {
  LexResult result;
  result.ok = true;
  result.token = std::move(token);
  return result;
}

constexpr char const* kPunctuationTexts[kPunctuationCount] = {":", ",", "#", ".", "!", "+", "-",
                                                               "*", "/", "=", "&&", "||", "(", ")"};

}  // namespace

LexResult Lex(char const*& cursor, char const* end, int64_t line, char const* lineStart) {
  CHECK(cursor != end);
  char const* p = cursor;
  Token token;
  token.begin = p;

  // Whitespace
  int64_t width = 0;
  while (p != end && (*p == ' ' || *p == '\t')) {
    width += *p == ' ' ? 1 : 4;
    ++p;
  }
  if (width > 0) {
    token.kind = TokenKind::Whitespace;
    token.width = width;
    token.end = cursor = p;
    return Made(std::move(token));
  }

  // Identifier
  if (IsLetter(*p) || *p == '_') {
    while (p != end && (IsLetter(*p) || IsDigit(*p) || *p == '_')) {
      ++p;
    }
    token.kind = TokenKind::Identifier;
    token.text = Main::String(std::string(cursor, p));
    token.end = cursor = p;
    return Made(std::move(token));
  }

  // Number, a touching sign included
  char const* const s = p;
  if (*p == '+' || *p == '-') {
    ++p;
  }
  if (p != end && IsDigit(*p)) {
    char const* const d = p;
    while (p != end && IsDigit(*p)) {
      ++p;
    }
    if (*d == '0' && p - d > 1) {
      cursor = p;
      return Error(line, d, lineStart,
                   "Unexpected leading zero(s) in integer part: " + FileResource::Quoted(std::string_view(s, p)));
    }
    bool real = false;
    if (p != end && *p == '.') {
      ++p;
      if (p == end || !IsDigit(*p)) {
        cursor = p;
        return Error(line, p, lineStart,
                     "Missing fraction part in number: " + FileResource::Quoted(std::string_view(s, p)));
      }
      while (p != end && IsDigit(*p)) {
        ++p;
      }
      real = true;
    }
    char const* const e = p;
    bool const pixels = Match(p, end, "px");
    std::string const text(s, e);
    token.kind = TokenKind::Number;
    token.number.pixels = pixels;
    errno = 0;
    char* stop = nullptr;
    if (real) {
      double const value = std::strtod(text.c_str(), &stop);
      if (errno == ERANGE || stop != text.c_str() + text.size()) {
        cursor = p;
        return Error(line, p, lineStart, "Bad float: " + FileResource::Quoted(std::string_view(s, e)));
      }
      token.number.kind = NumberKind::Real;
      token.number.realValue = value;
    } else {
      long long const value = std::strtoll(text.c_str(), &stop, 10);
      if (errno == ERANGE || stop != text.c_str() + text.size()) {
        cursor = p;
        return Error(line, p, lineStart, "Bad integer: " + FileResource::Quoted(std::string_view(s, e)));
      }
      token.number.kind = NumberKind::Integer;
      token.number.integerValue = static_cast<int64_t>(value);
    }
    token.end = cursor = p;
    return Made(std::move(token));
  }
  p = s;

  // Comment: up to the line feed, which stays
  if (Match(p, end, "//")) {
    while (p != end && *p != '\n') {
      ++p;
    }
    cursor = p;
    LexResult result;
    result.ok = true;
    return result;
  }

  for (uint32_t i = 0; i < kPunctuationCount; ++i) {
    if (Match(p, end, kPunctuationTexts[i])) {
      token.kind = TokenKind::Punctuation;
      token.punctuation = static_cast<Punctuation>(i);
      token.end = cursor = p;
      return Made(std::move(token));
    }
  }

  if (Match(p, end, "\n") || Match(p, end, "\r\n")) {
    token.kind = TokenKind::EndOfLine;
    token.end = cursor = p;
    return Made(std::move(token));
  }

  char code[8];
  std::snprintf(code, sizeof code, "0x%x", static_cast<unsigned>(static_cast<unsigned char>(*p)));
  cursor = p;
  return Error(line, p, lineStart, std::string("Unexpected character: ") + code + " '" + std::string(1, *p) + "'");
}

namespace {

TokenKind KindOf(Token const& token) {
  CHECK(token.kind != TokenKind::EndOfLine);
  return token.kind;
}

}  // namespace

bool IsWhitespace(Token const& token) { return KindOf(token) == TokenKind::Whitespace; }
bool IsIdentifier(Token const& token) { return KindOf(token) == TokenKind::Identifier; }
bool IsNumber(Token const& token) { return KindOf(token) == TokenKind::Number; }
bool IsPunctuation(Token const& token) { return KindOf(token) == TokenKind::Punctuation; }

bool IsIdentifierEqual(Token const& token, char const* text) {
  if (KindOf(token) != TokenKind::Identifier) {
    return false;
  }
  std::string const& own = token.text.GetStdString();
  return own.size() == std::strlen(text) && std::memcmp(own.data(), text, own.size()) == 0;
}

bool IsIntegerEqual(Token const& token, int64_t value) {
  return KindOf(token) == TokenKind::Number && token.number.kind == NumberKind::Integer && !token.number.pixels &&
         token.number.integerValue == value;
}

bool IsPunctuationOf(Token const& token, Punctuation punctuation) {
  return KindOf(token) == TokenKind::Punctuation && token.punctuation == punctuation;
}

void Advance(TokenIterator& it, TokenIterator end) {
  CHECK(it != end);
  ++it;
}

void SkipWhitespace(TokenIterator& it, TokenIterator end) {
  if (it != end && IsWhitespace(*it)) {
    ++it;
  }
}

}  // namespace Main::Ui::Framer::Parser
