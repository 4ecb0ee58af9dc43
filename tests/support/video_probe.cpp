#include "support/video_probe.h"

#include "support/child.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

// ffprobe's "key=value" lines.
std::map<std::string, std::string> entries(const std::string& text)
{
    std::map<std::string, std::string> values;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (size_t eq = line.find('='); eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
    return values;
}

}  // namespace

std::string shellQuoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::map<std::string, std::string> probeStream(const std::string& file, const std::string& stream)
{
    return entries(commandOutput(
        "ffprobe -v error -select_streams " + stream +
        " -count_frames -show_entries stream=codec_name,profile,width,height,r_frame_rate,nb_read_frames,"
        "channels,sample_rate,bit_rate,start_time,duration -of default=noprint_wrappers=1 " + shellQuoted(file)));
}

std::string videoTag(const std::string& file, const std::string& entry)
{
    std::string value = commandOutput("ffprobe -v error -select_streams v:0 -show_entries stream=" + entry +
                                      " -of default=noprint_wrappers=1:nokey=1 " + shellQuoted(file));
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
    return value.empty() ? "unknown" : value;
}

std::map<std::string, std::string> formatTags(const std::string& file)
{
    std::map<std::string, std::string> tags;
    for (const auto& [key, value] :
         entries(commandOutput("ffprobe -v error -show_entries format_tags -of default=noprint_wrappers=1 " +
                               shellQuoted(file))))
        if (key.rfind("TAG:", 0) == 0) tags[key.substr(4)] = value;
    return tags;
}

VideoTiming videoTiming(const std::string& file)
{
    VideoTiming timing;
    auto stream = entries(commandOutput("ffprobe -v error -select_streams v:0 -show_entries "
                                        "stream=time_base,duration_ts,avg_frame_rate:format=duration "
                                        "-of default=noprint_wrappers=1 " + shellQuoted(file)));
    const std::string base = stream["time_base"];
    if (base.rfind("1/", 0) == 0) timing.ticksPerSecond = std::atoll(base.c_str() + 2);
    timing.durationTicks = std::atoll(stream["duration_ts"].c_str());
    timing.fileSeconds = std::atof(stream["duration"].c_str());
    timing.averageRate = stream["avg_frame_rate"];
    std::istringstream lines(commandOutput("ffprobe -v error -select_streams v:0 -show_entries "
                                           "packet=pts,dts,duration,flags -of csv=print_section=0 " +
                                           shellQuoted(file)));
    for (std::string line; std::getline(lines, line);) {
        Packet packet;
        char flags[16] = "";
        if (std::sscanf(line.c_str(), "%lld,%lld,%lld,%15s", &packet.pts, &packet.dts, &packet.duration, flags) == 4) {
            packet.key = flags[0] == 'K';
            timing.packets.push_back(packet);
        }
    }
    return timing;
}

std::vector<Chapter> probeChapters(const std::string& file)
{
    std::istringstream lines(commandOutput("ffprobe -v error -show_entries chapter=start_time,end_time:"
                                           "chapter_tags=title -of default=noprint_wrappers=1 " +
                                           shellQuoted(file)));
    std::vector<Chapter> chapters;
    for (std::string line; std::getline(lines, line);) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "start_time") chapters.push_back({value, "", ""});
        else if (key == "end_time" && !chapters.empty()) chapters.back().end = value;
        else if (key == "TAG:title" && !chapters.empty()) chapters.back().title = value;
    }
    return chapters;
}

std::string decodedAsTagged(const std::string& file, int height)
{
    std::string matrix = videoTag(file, "color_space"), range = videoTag(file, "color_range");
    if (matrix == "unknown") matrix = height >= 720 ? "bt709" : "bt601";
    if (matrix == "smpte170m" || matrix == "bt470bg") matrix = "bt601";
    if (range == "unknown") range = "tv";
    return commandOutput("ffmpeg -v error -i " + shellQuoted(file) + " -map 0:v -vf scale=in_color_matrix=" + matrix +
                         ":in_range=" + range + ":flags=accurate_rnd+full_chroma_int -f rawvideo -pix_fmt rgb24 -");
}

std::vector<float> decodedAudio(const std::string& file)
{
    std::string bytes = commandOutput("ffmpeg -v error -i " + shellQuoted(file) + " -map 0:a -f f32le -ac 2 -ar 44100 -");
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
}
