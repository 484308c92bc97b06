// A terminal screen that wraps its lines again when it is resized, as GNOME Terminal, Konsole,
// Windows Terminal and most others do: a line is kept whole, and shown over as many rows as the
// width needs. It reads what a program writes through a tty: "\n" arrives as CR LF. It knows
// the escape codes a redrawn table uses: ESC[nF, ESC[nA, ESC[J and ESC[K.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

class RewrappingTerminal {
  public:
    RewrappingTerminal(int columns, int rows);

    void Feed(std::string_view bytes);
    // Every line, scrollback included, wrapped again at the new width; the cursor stays on
    // its character.
    void Resize(int columns, int rows);

    // The rows on screen, top to bottom, without trailing spaces.
    std::vector<std::string> Screen() const;
    // Every line from the first one the scrollback keeps to the cursor's, joined across wraps.
    std::vector<std::string> Lines() const;
    // How many of Lines() are text.
    int Count(const std::string& text) const;

  private:
    struct Row {
        std::string text;
        bool wrapped = false;  // the line goes on in the next row
    };
    void Put(char c);
    void LineFeed();
    void Control(char final, int count);
    std::size_t ScreenTop() const { return m_rows.size() - m_height; }

    int m_width;
    int m_height;
    std::vector<Row> m_rows;  // scrollback, then the screen: the last m_height rows
    std::size_t m_row = 0;    // the cursor's, counted from the scrollback's first
    int m_column = 0;         // m_width: the next character goes to the next row
    std::string m_escape;     // an escape sequence read so far
};

}  // namespace testing_support
