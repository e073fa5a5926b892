// Whether an input is Beta Code: every Beta Code file of the corpus (its
// texts, the sample disc's texts and tables, and those of the shared copy
// beside the checkout) is, and every UTF-8 source text of it is not; and a
// table of the bytes that tip the judgement either way.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "morva.h"

namespace {

namespace fs = std::filesystem;

// The first bytes of a file, as many as an input is judged by and one
// more: whether it ends there is known.
std::string start_of(const fs::path &path)
{
    std::ifstream file(path, std::ios::binary);
    std::string start(INPUT_KIND_SAMPLE + 1, '\0');
    file.read(start.data(), static_cast<std::streamsize>(start.size()));
    start.resize(static_cast<size_t>(file.gcount()));
    return start;
}

InputKind kind_of_file(const fs::path &path)
{
    const std::string start = start_of(path);
    return input_kind_of(reinterpret_cast<const unsigned char *>(start.data()), start.size(),
                         start.size() <= INPUT_KIND_SAMPLE);
}

InputKind kind_of(const std::string &bytes, bool whole = true)
{
    return input_kind_of(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(), whole);
}

// The corpus directories: this checkout's, and the shared one beside it
// when it is there.
std::vector<fs::path> corpus_directories()
{
    std::vector<fs::path> directories{MORVA_CORPUS_DIR};
    const fs::path shared = fs::path(MORVA_CORPUS_DIR).parent_path().parent_path() / "shared" / "corpus";
    if (fs::is_directory(shared))
        directories.push_back(shared);
    return directories;
}

TEST(InputKind, EveryBetaCodeFileOfTheCorpusIsBetaCodeAndEveryUnicodeTextIsNot)
{
    size_t beta_files = 0, text_files = 0;
    for (const fs::path &corpus : corpus_directories()) {
        for (const fs::directory_entry &entry : fs::recursive_directory_iterator(corpus)) {
            if (!entry.is_regular_file())
                continue;
            const fs::path &path = entry.path();
            const std::string folder = path.parent_path().filename().string();
            // The Beta Code: the texts at the top and everything of disc/
            // (texts and tables); the rest (text/, tools/, README.md) is
            // UTF-8 or plain text.
            const bool beta = folder == "disc" || (path.parent_path() == corpus && path.extension() == ".txt");
            const InputKind kind = kind_of_file(path);
            if (beta)
                EXPECT_EQ(kind, InputKind::beta_code) << path;
            else
                EXPECT_NE(kind, InputKind::beta_code) << path;
            (beta ? beta_files : text_files) += 1;
        }
    }
    // The four texts and the disc's seven files, the seven source texts.
    EXPECT_GE(beta_files, 11u);
    EXPECT_GE(text_files, 7u);
}

TEST(InputKind, TheBytesThatMakeAnInputBetaCodeOrNot)
{
    struct Case {
        const char *what;
        std::string bytes;
        bool whole;
        InputKind kind;
    };
    const std::string greek = "\xCE\xB1\xCE\xB2\xCE\xB3 ";     // αβγ
    // One letter before it, so that the bytes judged end one byte into a
    // sequence.
    const std::string long_greek = [&] {
        std::string text = "x";
        while (text.size() < INPUT_KIND_SAMPLE + 100)
            text += greek;
        return text;
    }();
    const std::vector<Case> cases = {
        {"no byte above 0x7F", "MH=NIN A)/EIDE", true, InputKind::no_id_code},
        {"an empty input", "", true, InputKind::no_id_code},
        {"UTF-8 Greek", greek, true, InputKind::utf8_text},
        {"a four-byte sequence", "a\xF0\x9F\x98\x80 b", true, InputKind::utf8_text},
        {"the next-line code after a letter", "\x80MH=NIN\x80" "A)/EIDE", true, InputKind::beta_code},
        {"UTF-8, then a lone ID-code byte", greek + "\x80", true, InputKind::beta_code},
        {"the end of a block", greek + "\xFE", true, InputKind::beta_code},
        {"an overlong form", "\xC0\x80", true, InputKind::beta_code},
        {"a surrogate", "\xED\xA0\x80", true, InputKind::beta_code},
        {"a sequence cut by the end of the input", greek + "\xCE", true, InputKind::beta_code},
        {"a sequence cut by the chunk of an input that goes on", greek + "\xE1\xBC", false, InputKind::utf8_text},
        {"an ill-formed end of a chunk of an input that goes on", greek + "\xCE\x41", false,
         InputKind::beta_code},
        {"UTF-8 longer than the bytes judged, cut inside a sequence", long_greek.substr(0, INPUT_KIND_SAMPLE + 1), true,
         InputKind::utf8_text},
        {"an ID code beyond the bytes judged", long_greek + "\x80", true, InputKind::utf8_text},
    };
    for (const Case &c : cases)
        EXPECT_EQ(kind_of(c.bytes, c.whole), c.kind) << c.what;
}

} // namespace
