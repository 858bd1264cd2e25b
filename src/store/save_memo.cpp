#include "save_memo.h"

#include "cp932.h"
#include "memo_ops.h"
#include "memo_files.h"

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
                return result::failure(QStringLiteral("ファイル「%1」を読み込めませんでした。\n%2")
                                           .arg(native(path), f.errorString()));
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
                write_bytes(it->path, it->bytes);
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

save_result save_memo(shared_state& s, const memo_fields& in, int edit_row,
                      const std::function<QDateTime()>& clock)
{
    if (s.memo_total >= memo_save_limit)
        return refuse(too_many_memos, too_many_memos_title);
    if (in.bunrui1.isEmpty())
        return refuse(need_bunrui1, program_title);
    if (in.bunrui2.isEmpty())
        return refuse(need_bunrui2, program_title);
    if (in.title.isEmpty())
        return refuse(need_title, program_title);

    const bool sinki = s.edit_mode == QLatin1String("sinki");
    if (!sinki && (edit_row < 1 || edit_row > s.memo_total))
        return refuse(memo_not_found, program_title);

    memo_fields f = in;
    f.date = one_line(in.date);
    f.bunrui1 = one_line(in.bunrui1);
    f.bunrui2 = one_line(in.bunrui2);
    f.title = one_line(in.title);
    const int pictures = std::clamp(s.image_count, 0, image_capacity);
    QStringList titles;
    for (int i = 1; i <= pictures; ++i)
        titles.append(one_line(i - 1 < in.picture_titles.size() ? in.picture_titles.at(i - 1)
                                                                : s.image_titles[size_t(i)]));

    // Every limit before anything changes: a refusal leaves memory and files as
    // they were, and a second 登録 cannot store the memo twice.
    const bool new1 = !listed(s.bunrui1_list, s.bunrui1_count, f.bunrui1);
    const bool new2 = !listed(s.bunrui2_list, s.bunrui2_count, f.bunrui2);
    if (new1 && s.bunrui1_count >= category_add_limit)
        return refuse(too_many_bunrui1, too_many_bunrui1_title);
    if (new2 && s.bunrui2_count >= category_add_limit)
        return refuse(too_many_bunrui2, too_many_bunrui2_title);

    // Text that code page 932 cannot hold would reach the files as something else.
    struct field {
        QString what;
        QString value;
    };
    std::vector<field> fields = {{QStringLiteral("分類１"), f.bunrui1},
                                 {QStringLiteral("分類２"), f.bunrui2},
                                 {QStringLiteral("タイトル"), f.title},
                                 {QStringLiteral("日付"), f.date},
                                 {QStringLiteral("メモの本文"), f.text}};
    for (int i = 1; i <= pictures; ++i) {
        fields.push_back({QStringLiteral("画像%1のタイトル").arg(i), titles.at(i - 1)});
        fields.push_back({QStringLiteral("画像%1のファイル名").arg(i), s.image_files[size_t(i)]});
    }
    for (const field& x : fields) {
        const QString bad = cp932::unmappable_chars(x.value);
        if (!bad.isEmpty())
            return refuse(unmappable_message(x.what, bad), program_title);
    }

    const vvalue memo_no = sinki ? vvalue::from_number(s.last_memo_no.numeric() + 1)
                                 : s.memo_table[size_t(edit_row)].memo_no;
    file_transaction files;
    auto fail = [&](const result& r) {
        files.roll_back();
        return refuse(r.error, program_title);
    };

    // The memo's own files.
    const QString text_path = memo_text_path(s.app_dir, memo_no);
    const QString list_path = image_list_path(s.app_dir, memo_no);
    // A new memo clears files left under its number too: after a crash the
    // number may be given again, and old files must not show as its own.
    {
        result r = files.remember(text_path);
        if (r.ok)
            r = f.text.isEmpty() ? remove_file(text_path) : write_memo_text(text_path, f.text);
        if (!r.ok)
            return fail(r);
    }
    {
        result r = files.remember(list_path);
        if (r.ok)
            r = pictures == 0 ? remove_file(list_path)
                              : write_image_list(list_path, s.image_files, titles, pictures);
        if (!r.ok)
            return fail(r);
    }
    // The same files spelt in another letter case (a copy from a FAT disk):
    // the files just written replace them, as they would on Windows.
    for (const QString& path : other_memo_file_spellings(text_path) + other_memo_file_spellings(list_path)) {
        result r = files.remember(path);
        if (r.ok)
            r = remove_file(path);
        if (!r.ok)
            return fail(r);
    }

    // The tables, kept so that a failed write can put them back.
    const int old_total = s.memo_total;
    const vvalue old_last = s.last_memo_no;
    const int old_count1 = s.bunrui1_count;
    const int old_count2 = s.bunrui2_count;
    // Only the one changed record is kept; the sort tells how to undo itself,
    // so a save in 30000 memos copies no table.
    const int changed = sinki ? old_total + 1 : edit_row;
    const memo_rec old_record = s.memo_table[size_t(changed)];
    std::vector<int> sorted_from;
    auto restore_tables = [&] {
        unsort_memo_table(s, sorted_from);
        s.memo_table[size_t(changed)] = old_record;
        s.memo_total = old_total;
        s.last_memo_no = old_last;
        s.bunrui1_count = old_count1;
        s.bunrui2_count = old_count2;
    };

    if (sinki) {
        s.memo_total += 1;
        s.last_memo_no = memo_no;
        memo_rec& m = s.memo_table[size_t(s.memo_total)];
        m.date = f.date;
        m.bunrui1 = f.bunrui1;
        m.bunrui2 = f.bunrui2;
        m.title = f.title;
        m.memo_no = memo_no;
        m.created = stamp_text(clock());
        m.updated = stamp_text(clock());
    } else {
        memo_rec& m = s.memo_table[size_t(edit_row)];
        m.date = f.date;
        m.bunrui1 = f.bunrui1;
        m.bunrui2 = f.bunrui2;
        m.title = f.title;
        m.updated = stamp_text(clock());
    }
    if (new1)
        s.bunrui1_list[size_t(++s.bunrui1_count)] = f.bunrui1;
    if (new2)
        s.bunrui2_list[size_t(++s.bunrui2_count)] = f.bunrui2;
    sorted_from = sort_memo_table_tracked(s, sinki ? 0 : edit_row);

    // The index is written last: a write either replaces a file whole or
    // leaves it as it was, so nothing after it needs its old bytes.
    struct write_step {
        bool needed;
        bool keep_old;
        QString path;
        std::function<result()> write;
    };
    const write_step steps[] = {
        {new1, true, path_of(s.app_dir, bunrui1_file), [&] { return save_bunrui1(s); }},
        {new2, true, path_of(s.app_dir, bunrui2_file), [&] { return save_bunrui2(s); }},
        {true, false, path_of(s.app_dir, index_file), [&] { return save_index(s); }},
    };
    for (const write_step& step : steps) {
        if (!step.needed)
            continue;
        result r = step.keep_old ? files.remember(step.path) : result{};
        if (r.ok)
            r = step.write();
        if (!r.ok) {
            restore_tables();
            return fail(r);
        }
    }

    s.edit_mode = QStringLiteral("sinki");
    save_result done;
    done.ok = true;
    done.bunrui1_added = new1;
    done.bunrui2_added = new2;
    return done;
}

} // namespace store
