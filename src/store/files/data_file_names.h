#pragma once
#include <QString>

// The names of the notebook's files, inside its folder.
namespace store {

inline const QString program_title = QStringLiteral("【ペリオ】Ver.2.2");
inline const QString index_file = QStringLiteral("pelio.dat");
inline const QString settings_file = QStringLiteral("pelio.ini");
inline const QString bunrui1_file = QStringLiteral("bunrui1.dat");
inline const QString bunrui2_file = QStringLiteral("bunrui2.dat");
inline const QString memo_folder = QStringLiteral("memo");

} // namespace store
