#pragma once
// The packet list file: the capture window's rows as tab-separated lines in
// the ANSI code page under a title line, written and read back.

#include <deque>
#include <string>

#include "capture/PacketRecord.h"

namespace CAPTURE {

// The title line's nine fields joined by tabs (no line end).
std::wstring PacketListTitleLine();
// A record's nine fields joined by tabs (no line end).
std::wstring PacketListFileLine(const PacketRecord& record);
// The record of a line, or false for a line that is no packet (not nine
// fields, or a record that fails PacketRecord::IsValid).
bool ParsePacketListLine(const std::wstring& line, PacketRecord& record);

// Writes the title line and the rows (CR LF endings, ANSI code page) into a
// temporary file beside `path` and puts it in place of `path`. False when
// any of it failed; the earlier file is then left as it was.
bool WritePacketListFile(const std::wstring& path, const std::deque<PacketRecord>& rows);

enum class ListFileRead {
    Read,        // rows taken
    OpenFailed,  // the file could not be opened
    NoRow,       // the file is empty or no line is a packet
};
// Reads every line of the file (CR LF or LF); keeps the last `keep` packets
// in `rows` and counts every packet in `taken`.
ListFileRead ReadPacketListFile(const std::wstring& path, std::deque<PacketRecord>& rows, size_t& taken,
                                size_t keep);

}  // namespace CAPTURE
