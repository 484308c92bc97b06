// An output stream that hands on each whole line it is given, without its line end, so that a
// terminal window's plain lines can go to a transcript or be prefixed with a device's path.
#pragma once

#include <functional>
#include <ostream>
#include <streambuf>
#include <string>

namespace cli {

class LineSink final : private std::streambuf, public std::ostream {
  public:
    explicit LineSink(std::function<void(const std::string&)> onLine)
        : std::ostream(this), m_onLine(std::move(onLine)) {}

  private:
    using int_type = std::streambuf::int_type;
    using traits_type = std::streambuf::traits_type;

    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        if (traits_type::to_char_type(c) == '\n') {
            m_onLine(m_line);
            m_line.clear();
        } else {
            m_line.push_back(traits_type::to_char_type(c));
        }
        return c;
    }

    std::function<void(const std::string&)> m_onLine;
    std::string m_line;
};

}  // namespace cli
