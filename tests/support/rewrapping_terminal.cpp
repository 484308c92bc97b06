// The screen as a list of rows marked where a line wraps into the next one.
#include "tests/support/rewrapping_terminal.h"

#include <algorithm>
#include <cstdlib>

namespace testing_support {

// Turns program output, byte by byte, into a growing list of rows: the last m_height are the
// screen, the earlier ones scrollback. Put marks a row as wrapped when a line overflows it, and
// Resize and Lines use that mark to join rows back into whole lines. An unfinished escape sequence
// stays in m_escape, so it may be split between two Feed calls. m_rows never holds fewer than
// m_height rows, which keeps the subtraction in ScreenTop from wrapping around.
RewrappingTerminal::RewrappingTerminal(int columns, int rows)
    : m_width(columns), m_height(rows), m_rows(rows) {}

void RewrappingTerminal::Feed(std::string_view bytes) {
    for (const char c : bytes) {
        if (!m_escape.empty()) {
            m_escape += c;
            // An escape that does not go on with "[" is dropped after its second byte; what
            // follows is printed as text.
            if (m_escape.size() == 2 && c != '[') {
                m_escape.clear();
            } else if (m_escape.size() > 2 && c >= 0x40 && c <= 0x7e) {
                // For ESC[12A this cuts off the two opening bytes and the final one, leaving "12".
                // A missing or zero count becomes 1.
                const std::string digits = m_escape.substr(2, m_escape.size() - 3);
                Control(c, digits.empty() ? 1 : std::max(1, std::atoi(digits.c_str())));
                m_escape.clear();
            }
        } else if (c == '\x1b') {
            m_escape = c;
        } else if (c == '\r') {
            m_column = 0;
        } else if (c == '\n') {
            m_column = 0;
            LineFeed();
        } else {
            Put(c);
        }
    }
}

void RewrappingTerminal::Put(char c) {
    // The wrap waits until a character needs the next row: at width 5 the fifth one leaves
    // m_column at 5, and a "\n" then moves down one row without marking a wrap.
    if (m_column >= m_width) {
        m_rows[m_row].wrapped = true;
        LineFeed();
        m_column = 0;
    }
    std::string& text = m_rows[m_row].text;
    if (text.size() <= static_cast<std::size_t>(m_column)) text.resize(m_column + 1, ' ');
    text[m_column++] = c;
}

void RewrappingTerminal::LineFeed() {
    // Appending at the bottom moves the screen's top down by one, so the old top row becomes
    // scrollback.
    if (m_row + 1 == m_rows.size()) m_rows.emplace_back();
    ++m_row;
}

void RewrappingTerminal::Control(char final, int count) {
    const std::size_t top = ScreenTop();
    switch (final) {
        case 'F':
            m_column = 0;
            [[fallthrough]];
        case 'A':
            // Stops at the screen's top row. The test adds instead of subtracting because m_row is
            // unsigned: with top 3, row 4 and count 5, m_row - count would wrap around.
            m_row = m_row < top + count ? top : m_row - count;
            m_column = std::min(m_column, m_width - 1);
            break;
        case 'J':
            // Rows are emptied, not removed, so that ScreenTop keeps its value.
            for (std::size_t row = m_row + 1; row < m_rows.size(); ++row) m_rows[row] = {};
            [[fallthrough]];
        case 'K':
            if (m_rows[m_row].text.size() > static_cast<std::size_t>(m_column)) {
                m_rows[m_row].text.resize(m_column);
            }
            m_rows[m_row].wrapped = false;
            break;
        default:
            break;
    }
}

void RewrappingTerminal::Resize(int columns, int rows) {
    // The lines, and where in its line the cursor is.
    std::vector<std::string> lines;
    std::size_t cursorLine = 0;
    std::size_t cursorAt = 0;
    std::size_t last = m_row;
    for (std::size_t row = 0; row < m_rows.size(); ++row) {
        if (!m_rows[row].text.empty()) last = std::max(last, row);
    }
    bool continued = false;
    for (std::size_t row = 0; row <= last; ++row) {
        if (!continued) lines.emplace_back();
        if (row == m_row) {
            cursorLine = lines.size() - 1;
            // Counts from the start of the whole line: at width 10, column 3 of its second row is
            // 13.
            cursorAt = lines.back().size() + m_column;
        }
        std::string text = m_rows[row].text;
        // A wrapped row counts as full width even if its text is shorter, or later offsets in the
        // line would shift.
        if (m_rows[row].wrapped) text.resize(m_width, ' ');
        lines.back() += text;
        continued = m_rows[row].wrapped;
    }
    m_width = columns;
    m_height = rows;
    m_rows.clear();
    for (std::size_t line = 0; line < lines.size(); ++line) {
        const std::string& text = lines[line];
        const std::size_t first = m_rows.size();
        // The test for 0 gives an empty line its one row. At width 4, "abcdefghij" becomes "abcd",
        // "efgh" and "ij", the first two marked as wrapped.
        for (std::size_t at = 0; at == 0 || at < text.size(); at += columns) {
            m_rows.push_back({text.substr(at, columns), at + columns < text.size()});
        }
        if (line == cursorLine) {
            // At the very end of a full row the cursor waits there for the next character.
            const bool pending = cursorAt > 0 && cursorAt % columns == 0 && cursorAt >= text.size();
            const std::size_t row = cursorAt / columns - (pending ? 1 : 0);
            // The cursor may stand beyond the line's text, in a row that the loop above did not
            // make.
            while (m_rows.size() <= first + row) {
                m_rows.back().wrapped = true;
                m_rows.emplace_back();
            }
            m_row = first + row;
            m_column = pending ? columns : static_cast<int>(cursorAt % columns);
        }
    }
    while (m_rows.size() < static_cast<std::size_t>(m_height)) m_rows.emplace_back();
    // Rows below the cursor that no longer fit are dropped; rows above go to the scrollback.
    const std::size_t end = std::max<std::size_t>(m_row + 1, m_height);
    if (m_rows.size() > end) m_rows.resize(end);
}

std::vector<std::string> RewrappingTerminal::Screen() const {
    std::vector<std::string> screen;
    for (std::size_t row = ScreenTop(); row < m_rows.size(); ++row) {
        std::string text = m_rows[row].text;
        // For a blank row find_last_not_of gives npos, and npos + 1 is 0, so the whole text goes.
        text.erase(text.find_last_not_of(' ') + 1);
        screen.push_back(text);
    }
    return screen;
}

std::vector<std::string> RewrappingTerminal::Lines() const {
    std::vector<std::string> lines;
    bool continued = false;
    for (std::size_t row = 0; row <= m_row; ++row) {
        if (!continued) lines.emplace_back();
        std::string text = m_rows[row].text;
        if (m_rows[row].wrapped) text.resize(m_width, ' ');
        lines.back() += text;
        continued = m_rows[row].wrapped;
    }
    // Trimmed only after joining, so spaces at a wrap inside a line survive.
    for (std::string& line : lines) line.erase(line.find_last_not_of(' ') + 1);
    return lines;
}

int RewrappingTerminal::Count(const std::string& text) const {
    const std::vector<std::string> lines = Lines();
    return static_cast<int>(std::count(lines.begin(), lines.end(), text));
}

}  // namespace testing_support
