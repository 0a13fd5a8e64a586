#pragma once
// The result columns by number and the small cell helpers the searchers
// share when they write their rows.

#include <string>

#include "results/SearchResultList.h"
#include "results/SearchResultRow.h"
#include "settings/DisplayItems.h"

namespace ROWCELL {

constexpr int kIPV4 = static_cast<int>(DispItemID::IPV4);
constexpr int kNET = static_cast<int>(DispItemID::NET);
constexpr int kIPV6 = static_cast<int>(DispItemID::IPV6);
constexpr int kMAC = static_cast<int>(DispItemID::MAC);
constexpr int kMAKER = static_cast<int>(DispItemID::MAKER);
constexpr int kUSER = static_cast<int>(DispItemID::USER);
constexpr int kOS = static_cast<int>(DispItemID::OS);
constexpr int kIE = static_cast<int>(DispItemID::IE);
constexpr int kDC = static_cast<int>(DispItemID::DC);
constexpr int kMSTBROWS = static_cast<int>(DispItemID::MSTBROWS);
constexpr int kVIRTUAL = static_cast<int>(DispItemID::VIRTUAL);
constexpr int kICMP = static_cast<int>(DispItemID::ICMP);
constexpr int kDOMAIN = static_cast<int>(DispItemID::DOMAIN);
constexpr int kHTYPE = static_cast<int>(DispItemID::HTYPE);
constexpr int kCOMMENT = static_cast<int>(DispItemID::COMMENT);
constexpr int kDATE = static_cast<int>(DispItemID::DATE);

// Whether the list shows the column.
inline bool Shown(RESULTLIST::SearchResultList* list, int column) { return list && list->positions[column] >= 0; }

inline std::wstring CellText(RESULTLIST::SearchResultRow* row, int column) {
    auto* cell = row->Cell(column);
    return cell ? cell->Text() : std::wstring();
}

inline void SetCell(RESULTLIST::SearchResultRow* row, int column, const std::wstring& text) {
    if (auto* cell = row->Cell(column)) cell->SetValue(text);
}

}  // namespace ROWCELL
