#include "support/video_probe.h"

#include "support/child.h"

#include <cstring>
#include <sstream>

std::string shellQuoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::map<std::string, std::string> probeStream(const std::string& file, const std::string& stream)
{
    std::istringstream lines(commandOutput(
        "ffprobe -v error -select_streams " + stream +
        " -count_frames -show_entries stream=codec_name,width,height,r_frame_rate,nb_read_frames,"
        "channels,sample_rate,start_time,duration -of default=noprint_wrappers=1 " + shellQuoted(file)));
    std::map<std::string, std::string> values;
    std::string line;
    while (std::getline(lines, line))
        if (size_t eq = line.find('='); eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
    return values;
}

std::string videoTag(const std::string& file, const std::string& entry)
{
    std::string value = commandOutput("ffprobe -v error -select_streams v:0 -show_entries stream=" + entry +
                                      " -of default=noprint_wrappers=1:nokey=1 " + shellQuoted(file));
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
    return value.empty() ? "unknown" : value;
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
