/*
 * Maps each corpus folder name to the check that its libFuzzer target runs. The replay test can
 * then call the same function on each kept case. The map is built once, on first use. check_for
 * looks up one name, and target_names lists them all.
 */
#pragma once
// Every fuzz target's check by its name (the folder its corpus lives in), for
// the test that replays the kept cases.
#include "checks.h"
#include "notebook_checks.h"
#include "picture_checks.h"
#include "store_checks.h"

#include <QMap>
#include <QString>

namespace fuzz {

using check_function = void (*)(const uint8_t*, size_t);

// All fifteen checks share the libFuzzer entry's signature, so a kept case's bytes pass to them
// unchanged.
inline const QMap<QString, check_function>& all_checks()
{
    static const QMap<QString, check_function> checks = {
        {QStringLiteral("index"), check_index},
        {QStringLiteral("category"), check_category},
        {QStringLiteral("settings"), check_settings},
        {QStringLiteral("image_list"), check_image_list},
        {QStringLiteral("memo_text"), check_memo_text},
        {QStringLiteral("cp932"), check_cp932},
        {QStringLiteral("jpeg"), check_jpeg},
        {QStringLiteral("exif"), check_exif},
        {QStringLiteral("bmp"), check_bmp},
        {QStringLiteral("trash_journal"), check_trash_journal},
        {QStringLiteral("trash_records"), check_trash_records},
        {QStringLiteral("path_map"), check_path_map},
        {QStringLiteral("conflict_names"), check_conflict_names},
        {QStringLiteral("places"), check_places},
        {QStringLiteral("copy_setting"), check_copy_setting},
    };
    return checks;
}

// An unknown target name yields nullptr, so callers must test the result before calling it.
inline check_function check_for(const QString& target) { return all_checks().value(target, nullptr); }
// QMap keeps its keys sorted, so names come back in alphabetical order, for example bmp before
// category.
inline QStringList target_names() { return all_checks().keys(); }

} // namespace fuzz
