// What a part of a split export says of itself: the frames of the show it
// holds and the settings it was drawn and encoded with, kept as one tag in
// its own MP4, so that a part copied from machine to machine stays one file
// that tells what it is. --part writes it; --join reads it back to check
// that the parts make the range.
#pragma once
#include "capture/options.h"

#include <string>
#include <utility>

// The MP4 tag that holds the record.
constexpr const char* partRecordTag = "vorne_part";

struct PartRecord {
    long first = 0;        // the show's frame the part begins with
    long frames = 0;       // how many it holds, 1 or more
    std::string settings;  // "size=160x100 fps=10 ...": equal for parts of one export
};

// The record of frames first..first+frames-1 exported with `options`.
std::string partRecordText(const Options& options, long first, long frames);

// Reads a record back; false if `text` is not one.
bool readPartRecord(const std::string& text, PartRecord& record);

// The first setting in which two records' settings differ, as
// "crf=30 where ... has crf=23"-ready halves: {"crf=30", "crf=23"}; two
// empty strings if they are equal.
std::pair<std::string, std::string> firstDifference(const std::string& settings, const std::string& other);
