// Reads a room drawing, a small subset of SVG (groups, rectangles, ellipse
// arcs, straight-line paths, texts, the page colour, "translate" and "scale"
// transforms), into screen shapes, meshes and labels on one screen, with the
// drawing's height stretched to the surface's. Elements of any other kind
// are logged once a kind a drawing. The screen owns nothing the loader
// makes. A loader may load several drawings in turn, all onto its one
// screen, and keeps nothing else from one load to the next. Main thread only.
#pragma once

#include <chipmunk/chipmunk.h>

#include <map>
#include <string>
#include <vector>

#include <tinyxml.h>

#include "ZarnColor.h"

namespace Zarnock {

class Screen;
class ScreenEntity;

// The transform of one element: its points are moved by offset, then scaled.
// Composition is not SVG's: the second offset is added unscaled, so an outer
// offset is scaled by every inner scale too.
struct svgtransform {
    svgtransform() = default;
    svgtransform(cpVect newOffset, double newScale) : offset(newOffset), scale(newScale) {}
    svgtransform(const svgtransform& a, const svgtransform& b);

    cpVect apply(const cpVect& v) const { return cpvmult(cpvadd(v, offset), scale); }
    double raw_scale() const { return scale; }
    // Only "translate" (two numbers) and "scale" (one) count; other commands
    // such as matrices and rotations are ignored with their numbers.
    static svgtransform parse(const std::string& text);

    cpVect offset = cpvzero;
    double scale = 1.0;
};

svgtransform operator+(const svgtransform& a, const svgtransform& b);

struct svgcommand {
    std::string name;
    std::vector<double> args;
};

// The kind of element an entity was made from.
enum svgtype : int {
    svg_rect = 0,
    svg_arc = 1,
    svg_path = 2,
    svg_text = 3,
};

std::string S(const char* text);
// The longest numeric prefix of the text after blanks, as the C library's
// strtod reads it in the "C" locale (decimal, exponent, hexadecimal, inf and
// nan). False when there is none; scripts may change the process locale.
bool svgnumber(const char* text, double* value);
bool _isalpha(int c);
bool _isnumber(int c);
// Maximal runs of ASCII letters, digits, '.', '+' and '-'; every other byte
// only separates.
std::vector<std::string> tokenize(const std::string& text);
// A token with no numeric prefix opens a command; the numeric prefix of any
// other token is an argument of the last command. Numbers that come before
// any command are dropped.
std::vector<svgcommand> cmdparse(const std::string& text);
// The straight-line outline of path data: "M"/"L" points as given, "m"/"l"
// points relative to the last one; every other command is ignored.
std::vector<cpVect> pathPoints(const std::string& data);

// The text's hexadecimal prefix as 0xRRGGBB, opaque; white with *ok false
// when there is none. "#fff" is 0x000FFF: short forms are not expanded.
Color colorFrom(const std::string& text, bool* ok);
// The text of a node and all nodes below it, in document order.
std::string extract_text(TiXmlNode* node);

class svgloader {
public:
    virtual ~svgloader() = default;
    // The screen is not owned; null makes one on first use.
    explicit svgloader(Screen* screen) : dest_screen(screen) {}

    Screen* screen();

    virtual Screen* createScreen();
    // Element, type and transform are there for subclasses; the base adds the
    // entity to the screen.
    virtual bool addChild(ScreenEntity* entity, TiXmlElement* element, svgtype type,
                          const svgtransform& t);
    // Every child node in document order, text and comments included.
    virtual bool loadGroup(TiXmlElement* element, const svgtransform& t);
    // False for a node that is not an element.
    virtual bool loadXml(TiXmlNode* node, const svgtransform& parent);
    // Subclasses read the root's own attributes here, then call the base.
    virtual bool loadRootXml(TiXmlElement* root, const svgtransform& t);
    // False with the screen unchanged when the file cannot be read or
    // parsed, has no "svg" element, or gives no positive height. Logs each
    // but a file that cannot be read, and each kind of element the drawing
    // holds that is not read.
    virtual bool load(const std::string& path);

    Screen* dest_screen = nullptr;

private:
    // Hands a made entity to addChild, then colours it by the style's fill;
    // null is ignored.
    void place(ScreenEntity* entity, TiXmlElement* element, svgtype type, const svgtransform& t);
    void logUnread(const std::string& path) const;

    // Elements of the drawing being loaded that are not read, by name.
    std::map<std::string, size_t> unread;
};

}  // namespace Zarnock
