#pragma once

#include <QDir>
#include <QStringList>
#include <QStringView>

// The names in a folder that start with `prefix` and end with `suffix` (letter case ignored, as
// QDir's wildcard filters ignore it), of the kinds `filters` admits, in QDir's `sort` order.
// "*.json" or "video*" without QDir's name filters: those compile a regular expression for each
// listing and translate it to machine code at the first name, which costs a command-line tool more
// than the rest of its listing and reading together.
QStringList folderEntries(const QDir& folder, QStringView prefix, QStringView suffix, QDir::Filters filters,
                          QDir::SortFlags sort = QDir::NoSort);
