// What a player's settings.toml holds besides the values the writer owns:
// their comments, and keys and tables this program does not read. The writer
// puts each back under the table it was in, so that a save changes only the
// values it was asked to change and loses nothing else.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace TamarindV4 {

// True when the writer owns key of table: the reader takes a value from it
// and the writer writes it back from the record (or drops it). The empty
// table is the top of the file, where the names of the writer's tables are
// owned too.
bool user_settings_key_owned(std::string_view table, std::string_view key);

// One change of a settings file's text. Its key's line keeps its place, its
// key as written, the blanks around "=" and its comment, and takes the new
// value; a key the file lacks gets `line` after the last key of its table,
// or, without the table, the table at the end of the file. An empty value
// removes the key's line.
struct SettingEdit {
    std::string table;  // "" for the top of the file
    std::string key;
    std::string line;   // the whole line of a new key
    std::string value;  // the value's text; empty: the line goes
};
std::string edit_user_settings_text(std::string text, const SettingEdit& edit);

class KeptSettings {
public:
    // Nothing is kept from text that is not a TOML document.
    explicit KeptSettings(std::string_view text = {});

    // The comment lines the player put directly above an owned key's line
    // (taken once: the rest of the table no longer repeats them) and the
    // comment that ended that line, or empty.
    struct Comments {
        std::string above;
        std::string trailing;
    };
    Comments take(std::string_view table, std::string_view key);

    // The comment lines directly above the table's header.
    std::string header_comments(std::string_view table) const;
    // The table's lines the writer does not own, in their order: keys the
    // program does not read, comments, and the comments of owned keys that
    // were not written. Ends with a line feed when not empty.
    std::string rest(std::string_view table) const;
    bool holds(std::string_view table) const { return !rest(table).empty() || !header_comments(table).empty(); }
    // The tables that are not the writer's, each whole, in their order and
    // separated by a blank line; empty or ending with a line feed.
    std::string other_tables() const;

private:
    struct Chunk {
        std::string text;       // foreign lines, or the comments above an owned key
        std::string owned_key;  // set for an owned key's comments
        std::string trailing;
        bool used = false;
    };
    struct Table {
        std::string name;
        std::string header_comments;
        std::vector<Chunk> chunks;
    };
    Table& table(std::string_view name);
    const Table* find(std::string_view name) const;

    std::vector<Table> tables_;
    std::vector<std::string> others_;
};

}  // namespace TamarindV4
