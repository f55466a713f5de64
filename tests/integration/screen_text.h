#pragma once
// Text read off a picture of the island with tesseract: words with their boxes in picture pixels,
// and the lines they form. Light text on the dark panel is turned dark on light and enlarged first.

#include "support/process.h"

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace orvi::testing {

struct ScreenWord {
    std::string text;
    int left = 0, top = 0, width = 0, height = 0;
    int line = 0; // words of one line share this number
    int centre_x() const { return left + width / 2; }
    int centre_y() const { return top + height / 2; }
};

inline constexpr int ocr_scale = 3;

// The words of `png` (or of its part x, y, w, h when w > 0) in reading order.
enum class ReadAs { Words, DigitLine };

inline std::vector<ScreenWord> read_screen_words(const std::filesystem::path& png, int x = 0, int y = 0,
                                                 int w = 0, int h = 0, ReadAs as = ReadAs::Words,
                                                 int scale = ocr_scale) {
    std::filesystem::path prepared = png;
    prepared.replace_extension(".ocr.png");
    std::vector<std::string> convert = {"convert", png.string()};
    if (w > 0)
        convert.insert(convert.end(), {"-crop",
                                       std::to_string(w) + "x" + std::to_string(h) + "+" + std::to_string(x) +
                                           "+" + std::to_string(y),
                                       "+repage"});
    convert.insert(convert.end(), {"-colorspace", "Gray", "-negate", "-resize",
                                   std::to_string(scale * 100) + "%", prepared.string()});
    std::vector<ScreenWord> words;
    if (run(convert).exit_code != 0)
        return words;
    std::vector<std::string> tesseract = {"tesseract", prepared.string(), "-", "-l", "vie", "--psm", "11"};
    if (as == ReadAs::DigitLine) {
        // Digits read best with the plain Latin model, told that nothing else is there.
        tesseract[4] = "eng";
        tesseract[6] = "7";
        tesseract.insert(tesseract.end(), {"-c", "tessedit_char_whitelist=0123456789 "});
    }
    tesseract.push_back("tsv");
    // One thread: as quick on a page this small, and kinder to a busy machine.
    auto read = run(tesseract, {{"OMP_THREAD_LIMIT", "1"}});
    std::filesystem::remove(prepared);
    if (read.exit_code != 0)
        return words;
    std::istringstream rows(read.out);
    std::string row;
    std::getline(rows, row); // the header
    while (std::getline(rows, row)) {
        std::vector<std::string> cells;
        std::istringstream fields(row);
        for (std::string cell; std::getline(fields, cell, '\t');)
            cells.push_back(cell);
        if (cells.size() < 12 || cells[0] != "5" || cells[11].find_first_not_of(' ') == std::string::npos)
            continue;
        ScreenWord word;
        word.text = cells[11];
        word.left = x + std::stoi(cells[6]) / scale;
        word.top = y + std::stoi(cells[7]) / scale;
        word.width = std::stoi(cells[8]) / scale;
        word.height = std::stoi(cells[9]) / scale;
        word.line = std::stoi(cells[2]) * 10000 + std::stoi(cells[3]) * 100 + std::stoi(cells[4]);
        words.push_back(word);
    }
    return words;
}

// The whole text read, one line per line of words.
inline std::string screen_text(const std::vector<ScreenWord>& words) {
    std::string text;
    int line = -1;
    for (const auto& word : words) {
        if (!text.empty())
            text += word.line == line ? " " : "\n";
        text += word.text;
        line = word.line;
    }
    return text;
}

} // namespace orvi::testing
