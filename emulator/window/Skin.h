#ifndef NUBESKO_EMU_SKIN_H
#define NUBESKO_EMU_SKIN_H

#include <qpixmap.h>
#include <qrect.h>

#include <string>
#include <vector>

struct PhoneKey;

// A phone drawn around the screen: a picture of the phone with a hole for the screen, and the
// rectangles of its keys, which the window makes clickable. A skin is a small text file beside
// its picture, so that anyone can make the skin of their own phone:
//
//   # my phone
//   image my-phone.png            PNG or JPEG, relative to the skin file
//   screen 16 28 240 320          where the screen goes: left, top, width, height
//   key soft1 16 358 64 22        a key: its name (as the script's `key` command), left, top,
//   key 5 100 460 72 16           width, height; one line per key, any key may be missing
//
// Blank lines and lines starting with # are skipped. Every rectangle lies inside the picture.
class Skin
{
public:
    struct Key
    {
        const PhoneKey* key;
        QRect rect;
    };

    // False with *error set to one line naming the file (and line) when the skin cannot be
    // used for a screen of this size.
    bool load(const std::string& path, int screenWidth, int screenHeight, std::string* error);

    const std::string& path() const { return m_path; }
    const QPixmap& image() const { return m_image; }
    const QRect& screenRect() const { return m_screen; }
    const std::vector<Key>& keys() const { return m_keys; }
    // The key under a point of the picture, or null.
    const Key* keyAt(int x, int y) const;

    // The default skin for a screen of this size, drawn at build time beside the emulator
    // (DIR/../skins/phone-WxH.skin; installed, in the shared data's skins/); it may not exist.
    static std::string defaultPath(int screenWidth, int screenHeight);

private:
    // The lines a mistake found after the reading names, and the image's name.
    struct Lines
    {
        std::string imageName;
        int image { 0 };
        int screen { 0 };   // 0: none
        std::vector<int> keys;
    };
    bool readLines(const std::string& path, const std::string& text, Lines* lines, std::string* error);
    bool loadImage(const std::string& path, const Lines& lines, std::string* error);

    std::string m_path;
    QPixmap m_image;
    QRect m_screen;
    std::vector<Key> m_keys;
};

#endif
