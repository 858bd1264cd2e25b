#pragma once
#include "store/table/memo_records.h"
#include "store/table/vvalue.h"

#include <QString>
#include <vector>

constexpr int memo_capacity = 30000;        // positions 1..30000 of memo_table
constexpr int memo_save_limit = 29999;      // saves are refused at this many memos
constexpr int category_capacity = 1000;
constexpr int category_add_limit = 999;     // adds are refused at this many names
constexpr int image_capacity = 100;

// How the memo editor opens: nothing chosen yet, a new memo ("sinki") or a
// correction of the memo in the grid's current row ("teisei").
enum class edit_mode { none, sinki, teisei };

// The notebook's tables. The main window's notebook (store/book) holds one;
// a store test or a tool makes its own.
// Tables are 1-based: position 0 is never used.
struct shared_state {
    QString app_dir;   // always ends with the folder separator

    store::memo_records memo_table{memo_capacity + 1};
    int memo_total = 0;
    vvalue last_memo_no;

    std::vector<QString> bunrui1_list = std::vector<QString>(category_capacity + 1);
    int bunrui1_count = 0;
    std::vector<QString> bunrui2_list = std::vector<QString>(category_capacity + 1);
    int bunrui2_count = 0;

    ::edit_mode edit_mode = ::edit_mode::none;

    vvalue saved_window_state;
    vvalue saved_top;
    vvalue saved_left;
    vvalue saved_height;
    vvalue saved_width;
    vvalue saved_grid_height;
};
