/*
 * Turns simcam.ini text into a SimConfig. parseConfig feeds each numbered line to a Parser, which
 * tracks the current section, stores keys as they come and records problems by line. Stage keys
 * from a camera line wait until finish, which copies the scene's motion into every camera and then
 * applies them. loadConfig finds the file, parses it and prints the problems.
 */
#include "config.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

namespace simcam {

namespace {

std::string trim(const std::string& s)
{
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Accepts the text only if strtod consumes all of it and the value lies in [min, max]; the negated
// comparison also rejects NaN.
bool number(const std::string& text, double min, double max, double& out)
{
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !(v >= min && v <= max))
        return false;
    out = v;
    return true;
}

// The range is checked first, so the cast to long long fits; "3" and "3.0" pass, "3.5" fails.
bool whole(const std::string& text, double min, double max, double& out)
{
    return number(text, min, max, out) && out == static_cast<double>(static_cast<long long>(out));
}

// Holds what spans lines: the current section, which sections have replaced their defaults, and
// the deferred per-camera stage keys.
class Parser {
public:
    explicit Parser(SimConfig& config)
        : c(config)
    {
    }

    void line(int n, std::string text)
    {
        m_line = n;
        // Everything from the first # or ; on is a comment, so neither character can appear in a
        // value.
        text = trim(text.substr(0, text.find_first_of("#;")));
        if (text.empty())
            return;
        if (text.front() == '[') {
            section(text);
            return;
        }
        const auto eq = text.find('=');
        if (eq == std::string::npos) {
            problem("expected \"key = value\"");
            return;
        }
        const std::string key = lower(trim(text.substr(0, eq)));
        const std::string value = trim(text.substr(eq + 1));
        // A section of "?" marks an unknown one and matches no branch, so its lines are dropped
        // without further problems.
        if (m_section == "scene")
            sceneKey(key, value);
        else if (m_section == "usb" || m_section == "net" || m_section == "uvc")
            cameraKey(key, value);
        else if (m_section.empty())
            problem("\"" + key + "\" comes before any section");
    }

    // Every camera moves as the scene says, but for the keys of its own line
    // (known only now: [scene] may come after the cameras).
    void finish()
    {
        // The copy must come first, or it would overwrite the keys applied below.
        for (std::vector<CameraEntry>* list : {&c.usb, &c.net, &c.uvc})
            for (CameraEntry& e : *list)
                e.motion = c.motion;
        for (const Own& o : m_own) {
            m_line = o.line;
            // The pointer and index stay valid: the lists live in c, and a list is cleared only
            // before its first camera is added. Bad values are reported inside motionKey; false
            // means no stage key.
            if (!motionKey((*o.list)[o.index].motion, o.key, o.value))
                problem("unknown stage key \"" + o.key + "\" of a camera");
        }
    }

private:
    void problem(const std::string& what) { c.problems.push_back("line " + std::to_string(m_line) + ": " + what); }

    void section(const std::string& text)
    {
        // Cleared first, so that after a malformed header the following keys count as outside any
        // section and are reported.
        m_section.clear();
        if (text.back() != ']') {
            problem("a section name needs a closing ]");
            return;
        }
        const std::string name = lower(trim(text.substr(1, text.size() - 2)));
        // Only the first header of a section clears its default list; a repeated [usb] appends to
        // what the earlier one added.
        if (name == "usb" && !m_usbSeen) {
            c.usb.clear();
            m_usbSeen = true;
        } else if (name == "net" && !m_netSeen) {
            c.net.clear();
            m_netSeen = true;
        } else if (name == "uvc" && !m_uvcSeen) {
            c.uvc.clear();
            m_uvcSeen = true;
        } else if (name != "scene" && name != "usb" && name != "net" && name != "uvc") {
            problem("unknown section [" + name + "]; its lines are ignored");
            m_section = "?";
            return;
        }
        m_section = name;
    }

    void invalid(const std::string& key, const std::string& value, const char* allowed)
    {
        problem("\"" + value + "\" is not a valid " + key + " (" + allowed + ")");
    }

    // A number within its range; the setter stores it.
    struct NumberKey {
        const char* key;
        double min, max;
        bool whole;
        const char* allowed;
        std::function<void(double)> set;
    };

    // True whenever the key is in the table, even if its value is rejected, so the caller does not
    // report it again as unknown.
    bool numberKey(const std::vector<NumberKey>& keys, const std::string& key, const std::string& value)
    {
        for (const NumberKey& n : keys) {
            if (key != n.key)
                continue;
            double v = 0;
            if (n.whole ? whole(value, n.min, n.max, v) : number(value, n.min, n.max, v))
                n.set(v);
            else
                invalid(key, value, n.allowed);
            return true;
        }
        return false;
    }

    void sceneKey(const std::string& key, const std::string& value)
    {
        const std::vector<NumberKey> seed = {
            {"seed", 0, 4294967295.0, true, "a whole number from 0 to 4294967295", [&](double v) { c.seed = static_cast<uint32_t>(v); }},
        };
        if (!numberKey(seed, key, value) && !motionKey(c.motion, key, value))
            problem("unknown key \"" + key + "\" in [scene]");
    }

    // A key of the stage's motion, valid or reported; false for any other key.
    bool motionKey(simscene::Motion& m, const std::string& key, const std::string& value)
    {
        const std::vector<NumberKey> numbers = {
            {"cols", 1, 20, true, "1 to 20", [&](double v) { m.cols = static_cast<int>(v); }},
            {"rows", 1, 20, true, "1 to 20", [&](double v) { m.rows = static_cast<int>(v); }},
            {"overlap", 0, 0.9, false, "0 to 0.9", [&](double v) { m.overlap = v; }},
            {"speed", 0, 100000, false, "0 to 100000 pixels per second", [&](double v) { m.speed = v; }},
            {"focus_range", 0, 1000, false, "0 to 1000 micrometres", [&](double v) { m.focusRange = v; }},
            {"focus_period", 0.1, 3600, false, "0.1 to 3600 seconds", [&](double v) { m.focusPeriod = v; }},
        };
        if (numberKey(numbers, key, value))
            return true;
        if (key != "path")
            return false;
        if (lower(value) == "raster")
            m.path = simscene::Motion::Path::Raster;
        else if (lower(value) == "still")
            m.path = simscene::Motion::Path::Still;
        else
            invalid(key, value, "raster or still");
        return true;
    }

    void cameraKey(const std::string& key, const std::string& value)
    {
        const std::vector<NumberKey> numbers = {
            {"trigger_interval", 0, 3600000, true, "0 to 3600000 milliseconds",
             [&](double v) { c.triggerIntervalMs = static_cast<int>(v); }},
        };
        // For "SC1080C 15 path=still" the model is the first word; a bare word is accepted only as
        // fps right after it (n is 0), so "SC1080C path=still 15" is invalid, while key=value
        // words may come anywhere.
        if (key == "camera") {
            std::istringstream words(value);
            CameraEntry e;
            std::vector<std::string> own;  // its stage keys
            std::string word;
            bool valid = static_cast<bool>(words >> e.model);
            for (int n = 0; valid && words >> word; ++n) {
                if (word.find('=') != std::string::npos)
                    own.push_back(word);
                else
                    valid = n == 0 && number(word, 0.1, 1000, e.fps);
            }
            // An invalid line adds no camera and keeps none of its stage keys.
            if (!valid) {
                invalid(key, value,
                        "a model name, optionally followed by frames per second from 0.1 to 1000, then stage keys");
                return;
            }
            std::vector<CameraEntry>& list = m_section == "usb" ? c.usb : m_section == "net" ? c.net : c.uvc;
            list.push_back(e);
            // Each key=value word is split at its first =, its key lowercased, and remembered with
            // the camera's list, index and line for finish.
            for (const std::string& w : own)
                m_own.push_back({&list, list.size() - 1, m_line, lower(trim(w.substr(0, w.find('=')))),
                                 trim(w.substr(w.find('=') + 1))});
        } else if (m_section != "usb" || !numberKey(numbers, key, value)) {
            problem("unknown key \"" + key + "\" in [" + m_section + "]");
        }
    }

    // A stage key deferred from a camera line until finish, with where that camera sits and the
    // line to report problems against.
    struct Own {
        std::vector<CameraEntry>* list;
        size_t index;
        int line;
        std::string key, value;
    };

    SimConfig& c;
    std::vector<Own> m_own;
    std::string m_section;
    // Whether the section's header has appeared, so its default camera list has already been
    // replaced.
    bool m_usbSeen = false;
    bool m_netSeen = false;
    bool m_uvcSeen = false;
    int m_line = 0;
};

}  // namespace

SimConfig parseConfig(const std::string& text)
{
    SimConfig config;
    Parser parser(config);
    std::istringstream in(text);
    std::string line;
    for (int n = 1; std::getline(in, line); ++n)
        parser.line(n, line);
    parser.finish();
    return config;
}

// A non-empty KELVRIX_SIMCAM wins; otherwise dladdr names the shared object holding anchor, and
// without that name the defaults are used.
SimConfig loadConfig(const void* anchor)
{
    const char* named = std::getenv("KELVRIX_SIMCAM");
    std::string path;
    if (named && *named) {
        path = named;
    } else {
        Dl_info info {};
        if (!dladdr(anchor, &info) || !info.dli_fname)
            return SimConfig();
        const std::string library = info.dli_fname;
        const auto slash = library.rfind('/');
        // For a library at lib/libsim.so this gives lib/simcam.ini; a bare file name gives
        // ./simcam.ini.
        path = (slash == std::string::npos ? std::string(".") : library.substr(0, slash)) + "/simcam.ini";
    }
    std::ifstream file(path);
    if (!file) {
        // A missing default file is silent; only a file named by the environment is reported when
        // unreadable.
        if (named && *named)
            std::fprintf(stderr, "simcam: cannot read %s; using the built-in cameras\n", path.c_str());
        return SimConfig();
    }
    std::stringstream text;
    text << file.rdbuf();
    SimConfig config = parseConfig(text.str());
    for (const std::string& p : config.problems)
        std::fprintf(stderr, "simcam: %s: %s\n", path.c_str(), p.c_str());
    return config;
}

}  // namespace simcam
