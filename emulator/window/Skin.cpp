/*
 * Reads a phone skin from its text file, checks it against the emulator's screen size and finds
 * the key under a point of the picture. load() drives the work: readLines() parses the text into
 * the members and notes line numbers in a Lines record, loadImage() decodes the picture, and the
 * rectangles are then held against the picture's size. That order is needed, since the bounds are
 * known only once the picture is decoded. The first mistake ends the loading with its message in
 * *error.
 */
#include "window/Skin.h"

#include <FilePaths.h>
#include <Integers.h>
#include <PathParts.h>
#include "screen/PhoneKeys.h"
#include "system/InputFile.h"
#include "system/ProgramPlaces.h"

#include <qimageio_p.h>
#include <qstring.h>


#include <sstream>
#include <vector>

namespace {

// A skin file is a few dozen lines; anything much larger is not one.
constexpr size_t kMaxSkinBytes = 64 * 1024;

// Takes exactly `count` whole numbers from 0 to 99999 off the rest of a line. On false, `values`
// may be partly filled, so callers read it only after true.
bool readNumbers(std::istringstream& words, int count, int* values)
{
    for (int i = 0; i < count; ++i) {
        std::string word;
        if (!(words >> word) || !parseInteger(word, 0, 99999, &values[i]))
            return false;
    }
    std::string rest;
    // A word left over fails the line: with a count of 4, "16 28 240 320 5" is refused. A carriage
    // return is white space to >>, so CRLF line ends do no harm.
    return !(words >> rest);
}

// A mistake on a line of the skin file.
std::string lineError(const std::string& path, int line, const std::string& message)
{
    return path + ":" + std::to_string(line) + ": " + message;
}

} // namespace

bool Skin::readLines(const std::string& path, const std::string& text, Lines* lines, std::string* error)
{
    std::istringstream file(text);
    std::string raw;
    int number = 0;
    auto fail = [&](const std::string& message) {
        *error = lineError(path, number, message);
        return false;
    };
    while (std::getline(file, raw)) {
        // Counted before blank and # lines are skipped, so that messages give the line an editor
        // shows. The first line is 1, which leaves 0 free to mean none.
        ++number;
        std::istringstream words(raw);
        std::string keyword;
        if (!(words >> keyword) || keyword[0] == '#')
            continue;
        int v[4];
        if (keyword == "image") {
            // The name is a single word, so it cannot hold a space. A later image line replaces an
            // earlier one, and the same goes for screen lines.
            if (!(words >> lines->imageName))
                return fail("image needs a file name");
            lines->image = number;
        } else if (keyword == "screen") {
            if (!readNumbers(words, 4, v))
                return fail("expected screen LEFT TOP WIDTH HEIGHT");
            m_screen = QRect(v[0], v[1], v[2], v[3]);
            lines->screen = number;
        } else if (keyword == "key") {
            std::string name;
            words >> name;
            const PhoneKey* key = phoneKeyByName(name);
            if (!key)
                return fail("unknown key '" + name + "' (" + phoneKeyNames() + ")");
            // The sizes are looked at only once readNumbers has succeeded, as v is not fully set
            // otherwise.
            if (!readNumbers(words, 4, v) || v[2] == 0 || v[3] == 0)
                return fail("expected key NAME LEFT TOP WIDTH HEIGHT");
            m_keys.push_back(Key { key, QRect(v[0], v[1], v[2], v[3]) });
            // Grows in step with m_keys, which load() emptied first, so that one index finds a key
            // and its line.
            lines->keys.push_back(number);
        } else {
            return fail("unknown line '" + keyword + "' (image, screen or key)");
        }
    }
    return true;
}

bool Skin::load(const std::string& path, int screenWidth, int screenHeight, std::string* error)
{
    m_path = path;
    m_keys.clear();
    std::string text;
    std::string unreadable;
    if (!readRegularFile(path, kMaxSkinBytes, &text, &unreadable)) {
        *error = "the skin " + unreadable;
        return false;
    }
    // An editor's byte-order mark is no part of the first line.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3);
    // Where each line was, so that a mistake found after the reading names its line too.
    Lines lines;
    if (!readLines(path, text, &lines, error))
        return false;
    if (lines.imageName.empty() || lines.screen == 0) {
        *error = "the skin " + path + " has no " + (lines.imageName.empty() ? "image" : "screen") + " line";
        return false;
    }
    // The match is exact and comes before the picture is opened: a 240x320 screen line is refused
    // for a 320x240 emulator.
    if (m_screen.width() != screenWidth || m_screen.height() != screenHeight) {
        *error = lineError(path, lines.screen,
                           "a screen of " + std::to_string(m_screen.width()) + "x" + std::to_string(m_screen.height())
                               + ", the emulator's is " + std::to_string(screenWidth) + "x"
                               + std::to_string(screenHeight));
        return false;
    }
    if (!loadImage(path, lines, error))
        return false;
    // In a picture 320 wide the last column is 319, so a key at left 300 may be 20 wide but not
    // 21.
    const QRect bounds(0, 0, m_image.width(), m_image.height());
    if (!bounds.contains(m_screen)) {
        *error = lineError(path, lines.screen, "the screen lies outside its image");
        return false;
    }
    for (size_t i = 0; i < m_keys.size(); ++i) {
        if (!bounds.contains(m_keys[i].rect)) {
            *error = lineError(path, lines.keys[i], std::string("the key ") + m_keys[i].key->name + " lies outside its image");
            return false;
        }
    }
    return true;
}

bool Skin::loadImage(const std::string& path, const Lines& lines, std::string* error)
{
    // A relative name is looked up beside the skin file, not in the working directory. load() has
    // already refused an empty name.
    const std::string imagePath = lines.imageName[0] == '/' ? lines.imageName : directoryOf(path) + "/" + lines.imageName;
    std::string why;
    if (!checkRegularFile(imagePath, InputFile::kNoLimit, &why)) {
        *error = lineError(path, lines.image, "its image " + why);
        return false;
    }
    std::vector<uchar> bytes;
    QDecodedImage decoded;
    if (!qt_readImageFile(imagePath.c_str(), &bytes, &why) || !qt_decodeImage(bytes.data(), bytes.size(), &decoded, &why)) {
        *error = lineError(path, lines.image, "cannot read its image " + imagePath + ": " + why);
        return false;
    }
    m_image = qt_pixmapFromImage(decoded);
    // The pixmap can be null although the decoding succeeded, so it is tested before load() takes
    // its width and height as bounds.
    if (m_image.isNull()) {
        *error = lineError(path, lines.image, "cannot read its image " + imagePath + ": larger than a picture may be");
        return false;
    }
    return true;
}

// Where keys overlap, the one listed first in the skin wins. The pointer leads into m_keys and is
// good only until the next load().
const Skin::Key* Skin::keyAt(int x, int y) const
{
    for (const Key& key : m_keys) {
        if (key.rect.contains(QPoint(x, y)))
            return &key;
    }
    return nullptr;
}

std::string Skin::defaultPath(int screenWidth, int screenHeight)
{
    // A 240x320 screen gives phone-240x320.skin.
    return siblingFile(kNubeskoSkinsFromEmulator,
                       "phone-" + std::to_string(screenWidth) + "x" + std::to_string(screenHeight) + ".skin");
}
