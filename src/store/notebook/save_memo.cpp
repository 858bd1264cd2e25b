#include "store/notebook/save_memo.h"
#include "store/table/table_files.h"

#include "store/files/backed_up_writes.h"
#include "store/files/cp932.h"
#include "store/files/memo_files.h"
#include "store/files/system_reason.h"
#include "store/pictures/notebook_places.h"
#include "store/pictures/picture_copies.h"
#include "store/table/memo_ops.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <vector>


namespace store {
namespace {

save_result refuse(const QString& message, const QString& title)
{
    save_result r;
    r.message = message;
    r.title = title;
    return r;
}

save_result passed()
{
    save_result r;
    r.ok = true;
    return r;
}

bool listed(const std::vector<QString>& list, int count, const QString& name)
{
    for (int i = 1; i <= count; ++i)
        if (list[size_t(i)] == name)
            return true;
    return false;
}

// Keeps each touched file's former bytes, so that a save that fails halfway
// leaves every file as it was.
class file_transaction {
public:
    result remember(const QString& path)
    {
        backup b{path, false, {}};
        QFileInfo info(path);
        if (info.exists() && !info.isDir()) {
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly))
                return result::failure(cannot_read_message(path, system_reason(f.errorString())));
            b.existed = true;
            b.bytes = f.readAll();
        } else if (info.isDir()) {
            return {};   // nothing to restore; the write itself will fail
        }
        backups_.push_back(std::move(b));
        return {};
    }

    void roll_back()
    {
        for (auto it = backups_.rbegin(); it != backups_.rend(); ++it) {
            if (it->existed)
                write_backed_up(it->path, it->bytes);
            else
                remove_file(it->path);
        }
        backups_.clear();
    }

private:
    struct backup {
        QString path;
        bool existed;
        QByteArray bytes;
    };
    std::vector<backup> backups_;
};

} // namespace

QString one_line(const QString& text)
{
    QString t = text;
    for (QChar& c : t)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char(' ');
    return t;
}

namespace {

// A save that passed every check: what is to be written, nothing written yet.
struct save_plan {
    bool sinki = true;
    int edit_row = 0;
    vvalue memo_no;
    memo_fields fields;          // one-line fields and picture titles
    bool new1 = false;           // the category names are new to their lists
    bool new2 = false;
};

// Characters code page 932 cannot hold would reach the files as something else.
save_result check_code_page(const save_plan& p)
{
    struct field {
        QString what;
        QString value;
    };
    const memo_fields& f = p.fields;
    std::vector<field> fields = {{QStringLiteral("分類１"), f.bunrui1},
                                 {QStringLiteral("分類２"), f.bunrui2},
                                 {QStringLiteral("タイトル"), f.title},
                                 {QStringLiteral("日付"), f.date},
                                 {QStringLiteral("メモの本文"), f.text}};
    for (size_t i = 0; i < f.pictures.size(); ++i) {
        fields.push_back({QStringLiteral("画像%1のタイトル").arg(i + 1), f.pictures[i].title});
        fields.push_back({QStringLiteral("画像%1のファイル名").arg(i + 1), f.pictures[i].path});
    }
    for (const field& x : fields) {
        const QString bad = cp932::unmappable_chars(x.value);
        if (!bad.isEmpty())
            return refuse(unmappable_message(x.what, bad), program_title);
    }
    return passed();
}

// 1. Every check and limit in the design's order, before anything changes: a
// refusal leaves memory and files as they were, and a second 登録 cannot store
// the memo twice.
save_result check_save(const shared_state& s, const memo_fields& in, int edit_row, save_plan& p)
{
    if (s.memo_total >= memo_save_limit)
        return refuse(too_many_memos, too_many_memos_title);
    if (in.bunrui1.isEmpty())
        return refuse(need_bunrui1, program_title);
    if (in.bunrui2.isEmpty())
        return refuse(need_bunrui2, program_title);
    if (in.title.isEmpty())
        return refuse(need_title, program_title);
    p.sinki = s.edit_mode == edit_mode::sinki;
    p.edit_row = edit_row;
    if (!p.sinki && (edit_row < 1 || edit_row > s.memo_total))
        return refuse(memo_not_found, program_title);

    p.fields = in;
    p.fields.date = one_line(in.date);
    p.fields.bunrui1 = one_line(in.bunrui1);
    p.fields.bunrui2 = one_line(in.bunrui2);
    p.fields.title = one_line(in.title);
    if (p.fields.pictures.size() > size_t(image_capacity))
        p.fields.pictures.resize(size_t(image_capacity));
    for (picture_entry& picture : p.fields.pictures)
        picture.title = one_line(picture.title);
    p.new1 = !listed(s.bunrui1_list, s.bunrui1_count, p.fields.bunrui1);
    p.new2 = !listed(s.bunrui2_list, s.bunrui2_count, p.fields.bunrui2);
    if (p.new1 && s.bunrui1_count >= category_add_limit)
        return refuse(too_many_bunrui1, too_many_bunrui1_title);
    if (p.new2 && s.bunrui2_count >= category_add_limit)
        return refuse(too_many_bunrui2, too_many_bunrui2_title);
    const save_result code_page = check_code_page(p);
    if (!code_page.ok)
        return code_page;
    p.memo_no = p.sinki ? vvalue::from_number(s.last_memo_no.numeric() + 1) : s.memo_table.memo_no(size_t(edit_row));
    return passed();
}

// 2. The memo's own files; a file that would be empty is removed. A new memo
// clears files left under its number too: after a crash the number may be
// given again, and old files must not show as its own.
result write_memo_files(const shared_state& s, const save_plan& p, file_transaction& files)
{
    const QString text_path = memo_text_path(s.app_dir, p.memo_no);
    const QString list_path = image_list_path(s.app_dir, p.memo_no);
    // The same files spelt in another letter case (a copy from a FAT disk):
    // the files written here replace them, as they would on Windows. Looked
    // up first, so that the writes keep the spellings' snapshot usable.
    const QStringList others = other_memo_file_spellings(text_path) + other_memo_file_spellings(list_path);
    result r = files.remember(text_path);
    if (r.ok)
        r = p.fields.text.isEmpty() ? remove_file(text_path) : write_memo_text(text_path, p.fields.text);
    if (r.ok)
        r = files.remember(list_path);
    if (r.ok)
        r = p.fields.pictures.empty() ? remove_file(list_path) : write_image_list(list_path, p.fields.pictures);
    for (const QString& path : others) {
        if (r.ok)
            r = files.remember(path);
        if (r.ok)
            r = remove_file(path);
    }
    own_memo_files_changed(s.app_dir);
    // Where the notebook is, so that its own pictures are found after a move.
    if (r.ok && !p.fields.pictures.empty())
        record_place(s.app_dir);
    return r;
}

// The tables as they were before a save, kept so that a failed write can put
// them back. Only the one changed record is kept; the sort tells how to undo
// itself, so a save in 30000 memos copies no table.
struct tables_before {
    int memo_total;
    vvalue last_memo_no;
    int bunrui1_count;
    int bunrui2_count;
    int changed;
    memo_versions::id record;
    std::vector<int> sorted_from;

    void restore(shared_state& s) const
    {
        unsort_memo_table(s, sorted_from);
        s.memo_table.reorder()[size_t(changed)] = record;
        s.memo_total = memo_total;
        s.last_memo_no = last_memo_no;
        s.bunrui1_count = bunrui1_count;
        s.bunrui2_count = bunrui2_count;
    }
};

// 3. The record, the new category names and the sort.
tables_before apply_to_tables(shared_state& s, const save_plan& p, const std::function<QDateTime()>& clock)
{
    const int changed = p.sinki ? s.memo_total + 1 : p.edit_row;
    tables_before before{s.memo_total, s.last_memo_no, s.bunrui1_count, s.bunrui2_count,
                         changed,      s.memo_table.ids()[size_t(changed)], {}};
    memo_rec m = s.memo_table[size_t(changed)];
    if (p.sinki) {
        s.memo_total += 1;
        s.last_memo_no = p.memo_no;
        m.memo_no = p.memo_no;
        m.created = stamp_text(clock());
    }
    m.date = p.fields.date;
    m.bunrui1 = p.fields.bunrui1;
    m.bunrui2 = p.fields.bunrui2;
    m.title = p.fields.title;
    m.updated = stamp_text(clock());
    s.memo_table.set(size_t(changed), m);
    if (p.new1)
        s.bunrui1_list[size_t(++s.bunrui1_count)] = p.fields.bunrui1;
    if (p.new2)
        s.bunrui2_list[size_t(++s.bunrui2_count)] = p.fields.bunrui2;
    before.sorted_from = sort_memo_table_tracked(s, p.sinki ? 0 : p.edit_row);
    return before;
}

// 4. The new category files, then the index last: a write either replaces a
// file whole or leaves it as it was, so nothing after it needs its old bytes.
result write_index_files(const shared_state& s, const save_plan& p, file_transaction& files)
{
    const std::pair<bool, int> categories[] = {{p.new1, 1}, {p.new2, 2}};
    for (const auto& [needed, level] : categories) {
        if (!needed)
            continue;
        result r = files.remember(path_of(s.app_dir, level == 1 ? bunrui1_file : bunrui2_file));
        if (r.ok)
            r = level == 1 ? save_bunrui1(s) : save_bunrui2(s);
        if (!r.ok)
            return r;
    }
    return save_index(s);
}

// 1b. With the copy setting on, the pictures added are copied into the
// notebook and the list names the copies. A copy that fails refuses the save
// before any memo file is written; copies made so far are found again by
// their content on the next try.
save_result copy_added_pictures(const shared_state& s, save_plan& p, const std::function<QDateTime()>& clock)
{
    if (p.fields.added_pictures.isEmpty() || !load_copy_setting(s.app_dir))
        return passed();
    for (picture_entry& picture : p.fields.pictures) {
        if (!p.fields.added_pictures.contains(picture.path))
            continue;
        const copied_picture copy = copy_into_notebook(s.app_dir, picture.path, p.fields.date, clock().date());
        if (!copy.ok())
            return refuse(copy.error, program_title);
        picture.path = copy.path;
    }
    return check_code_page(p);
}

} // namespace

save_result save_memo(shared_state& s, const memo_fields& in, int edit_row, const std::function<QDateTime()>& clock)
{
    save_plan plan;
    const save_result checked = check_save(s, in, edit_row, plan);
    if (!checked.ok)
        return checked;
    const save_result copied = copy_added_pictures(s, plan, clock);
    if (!copied.ok)
        return copied;
    file_transaction files;
    result written = write_memo_files(s, plan, files);
    if (written.ok) {
        const tables_before before = apply_to_tables(s, plan, clock);
        written = write_index_files(s, plan, files);
        if (!written.ok)
            before.restore(s);
    }
    if (!written.ok) {
        files.roll_back();
        return refuse(written.error, program_title);
    }
    s.edit_mode = edit_mode::sinki;
    save_result done = passed();
    done.bunrui1_added = plan.new1;
    done.bunrui2_added = plan.new2;
    return done;
}

} // namespace store
