// A disc directory for the library: its tables, its text files and its
// catalogue, by the catalogue's own code (tools/catalogue), the rows as
// morva-corpus writes them without the outputs that only it knows.
#include <cerrno>
#include <filesystem>

#include "catalogue.h"
#include "export.h"
#include "file_language.h"
#include "morva/morva.h"

namespace libmorva {

namespace {

disc::disc_tables tables_of(const std::string &directory)
{
    std::error_code error;
    if (!std::filesystem::is_directory(directory, error))
        throw file_error(directory, std::filesystem::exists(directory, error) ? ENOTDIR : ENOENT);
    return disc::load_tables(directory);
}

// "Greek" or "Latin" by the catalogue's rule, with the disc's tables, as
// morva-corpus chooses it with no option given.
std::string language_name(const disc::disc_tables &tables, const std::string &directory,
                          const std::string &file_name)
{
    const std::string sample = disc::language_sample_of((std::filesystem::path(directory) / file_name).string());
    const disc::language_decision decision =
        disc::decide_language(disc::file_language::unknown, &tables, file_name, sample, true);
    return disc::language_name(decision.language);
}

} // namespace

std::string disc_tables_json(const std::string &directory)
{
    return disc::listing_json(tables_of(directory));
}

std::vector<std::string> disc_text_files(const std::string &directory)
{
    std::vector<std::string> names;
    for (const auto &[key, name] : tables_of(directory).text_names)
        names.push_back(name);
    return names;
}

std::string disc_catalogue_json(const std::string &directory)
{
    const disc::disc_tables tables = tables_of(directory);
    std::string json = disc::catalogue_json_opening();
    bool any_row = false;
    for (const auto &[key, name] : tables.text_names) {
        const std::string language = language_name(tables, directory, name);
        const disc::text_scan scan =
            disc::scan_text((std::filesystem::path(directory) / name).string(), language == "Latin");
        disc::rows_for_file(tables, name, scan, language, {}, [&json, &any_row](const disc::catalogue_row &row) {
            json += disc::catalogue_json_row(row, !any_row);
            any_row = true;
            return true;
        });
    }
    return json + disc::catalogue_json_closing(any_row, tables.problems);
}

} // namespace libmorva
