#include "svgloader.h"

#include <algorithm>
#include <cmath>

#include "ZarnCoreServices.h"
#include "ZarnFontManager.h"
#include "ZarnLabel.h"
#include "ZarnLogger.h"
#include "ZarnRenderer.h"
#include "ZarnScreen.h"
#include "ZarnScreenLabel.h"
#include "ZarnScreenMesh.h"
#include "ZarnScreenShape.h"
#include "ZarnXmlFile.h"
#include "program.h"

namespace Zarnock {

namespace {

constexpr double DEFAULT_TEXT_SIZE = 24.0;
// Font sizes come from the drawing: beyond this a label's image would take
// gigabytes, and FreeType's 26.6 sizes overflow long before a double does.
constexpr double MAX_TEXT_SIZE = 1000.0;

// The attribute's numeric prefix ("297mm" is 297), whatever the locale.
bool numberAttribute(TiXmlElement* element, const char* name, double* value)
{
    const char* text = element->Attribute(name);
    return text && svgnumber(text, value);
}

std::vector<std::string> styleTokens(TiXmlElement* element)
{
    return tokenize(S(element->Attribute("style")));
}

void applyFill(ScreenEntity* entity, TiXmlElement* element)
{
    const std::vector<std::string> tokens = styleTokens(element);
    for (size_t i = 0; i + 1 < tokens.size(); ++i) {
        if (tokens[i] != "fill")
            continue;
        bool ok = false;
        const Color color = colorFrom(tokens[i + 1], &ok);
        if (ok)
            entity->setColor(color);
    }
}

// The face of the font "mono" (the font manager stands in its first usable
// font when none has that name); null when that font cannot measure text.
FT_Face textFace()
{
    CoreServices* services = CoreServices::getInstance();
    FontManager* fonts = services ? services->getFontManager() : nullptr;
    Font* font = fonts ? fonts->getFontByName("mono") : nullptr;
    return font && font->isValid() ? font->getFace() : nullptr;
}

void loadPageColor(TiXmlElement* element)
{
    const std::vector<std::string> tokens = tokenize(S(element->Attribute("pagecolor")));
    bool ok = false;
    const Color color = tokens.empty() ? Color() : colorFrom(tokens[0], &ok);
    CoreServices* services = CoreServices::getInstance();
    Renderer* renderer = services ? services->getRenderer() : nullptr;
    if (ok && renderer)
        renderer->setClearColor(color);
}

// Elements that hold no drawing of their own, passed over without a word:
// definitions are drawn only where something refers to them, which nothing
// read does, and the rest is the document's description.
bool holdsNoDrawing(const std::string& name)
{
    return name == "defs" || name == "metadata" || name == "title" || name == "desc";
}

ScreenEntity* makeRect(TiXmlElement* element, const svgtransform& t)
{
    double x = 0, y = 0, w = 0, h = 0;
    if (!numberAttribute(element, "x", &x) || !numberAttribute(element, "y", &y) ||
        !numberAttribute(element, "width", &w) || !numberAttribute(element, "height", &h))
        return nullptr;
    const cpVect corner = t.apply(cpv(x, y));
    const cpVect size = cpvmult(cpv(w, h), t.raw_scale());
    const cpVect centre = cpvadd(corner, cpvmult(size, 0.5));
    auto* shape = new ScreenShape(SHAPE_BOX, size.x, size.y, 0, 0);
    shape->setPosition(centre.x, centre.y, 0);
    return shape;
}

ScreenEntity* makeArc(TiXmlElement* element, const svgtransform& t)
{
    double cx = 0, cy = 0, rx = 0, ry = 0;
    if (S(element->Attribute("sodipodi:type")) != "arc" ||
        !numberAttribute(element, "sodipodi:cx", &cx) ||
        !numberAttribute(element, "sodipodi:cy", &cy) ||
        !numberAttribute(element, "sodipodi:rx", &rx) ||
        !numberAttribute(element, "sodipodi:ry", &ry))
        return nullptr;
    const cpVect centre = t.apply(cpv(cx, cy));
    const cpVect radius = cpvmult(cpv(rx, ry), t.raw_scale());
    // Segment option 0: a rim point every degree.
    auto* shape = new ScreenShape(SHAPE_ELLIPSE, 2 * radius.x, 2 * radius.y, 0, 0);
    shape->setPosition(centre.x, centre.y, 0);
    return shape;
}

ScreenEntity* makePath(TiXmlElement* element, const svgtransform& t)
{
    std::vector<cpVect> points = pathPoints(S(element->Attribute("d")));
    if (points.size() < 3)
        return nullptr;
    cpVect sum = cpvzero;
    for (cpVect& point : points) {
        point = t.apply(point);
        sum = cpvadd(sum, point);
    }
    const cpVect centroid = cpvmult(sum, 1.0 / points.size());
    auto* entity = new ScreenMesh(points.size() == 3 ? MESH_TRIANGLES : MESH_TRIANGLE_FAN);
    auto* polygon = new Polygon();
    for (const cpVect& point : points)
        polygon->addVertex(point.x - centroid.x, point.y - centroid.y, 0);
    entity->getMesh()->addPolygon(polygon);
    entity->setPosition(centroid.x, centroid.y, 0);
    return entity;
}

ScreenEntity* makeText(TiXmlElement* element, const svgtransform& t)
{
    double x = 0, y = 0;
    if (!numberAttribute(element, "x", &x) || !numberAttribute(element, "y", &y))
        return nullptr;
    const std::vector<std::string> style = styleTokens(element);
    double size = DEFAULT_TEXT_SIZE;
    for (size_t i = 0; i + 1 < style.size(); ++i) {
        if (style[i] == "font-size")
            svgnumber(style[i + 1].c_str(), &size);
    }
    size *= t.raw_scale();
    // A size that truncates to no pixels (or is NaN) makes no label.
    if (!(size >= 1))
        return nullptr;
    size = std::min(size, MAX_TEXT_SIZE);
    FT_Face face = textFace();
    const FT_F26Dot6 charSize = static_cast<FT_F26Dot6>(size * 64);
    if (!face || FT_Set_Char_Size(face, charSize, charSize, 72, 72) != 0)
        return nullptr;
    // The label is placed by its top-left corner, one line height above y.
    const double lineHeight = face->size->metrics.height / 64.0;
    const cpVect corner = cpvsub(t.apply(cpv(x, y)), cpv(0, lineHeight));
    auto* label =
        new ScreenLabel(extract_text(element), static_cast<int>(size), "mono", ANTIALIAS_LIGHT);
    label->setPositionMode(ScreenEntity::POSITION_CORNER);
    label->setPosition(corner.x, corner.y, 0);
    return label;
}

// A drawing that was read but is not well-formed is told with the reason, at
// the place reading stopped when it can be told (TinyXML gives none for a
// text that ends too soon: an empty file, or one that stops inside an
// element's content). One that cannot be read is told only by the "Reading
// xml from" line of every XML read, one too deep by the loader's own line.
void logUnparsed(const XmlLoad& load, const std::string& path)
{
    if (load.outcome != XmlLoad::unparsed)
        return;
    std::string place;
    if (load.line > 0)
        place = " at line " + std::to_string(load.line) + ", column " + std::to_string(load.column);
    Logger::log("SVG drawing %s is not well-formed XML%s: %s\n", path.c_str(), place.c_str(),
                load.reason.c_str());
}

}  // namespace

Screen* svgloader::screen()
{
    if (!dest_screen)
        dest_screen = createScreen();
    return dest_screen;
}

Screen* svgloader::createScreen()
{
    return new Screen();
}

bool svgloader::addChild(ScreenEntity* entity, TiXmlElement* /*element*/, svgtype /*type*/,
                         const svgtransform& /*t*/)
{
    screen()->addChild(entity);
    return true;
}

bool svgloader::loadGroup(TiXmlElement* element, const svgtransform& t)
{
    for (TiXmlNode* child = element->IterateChildren(nullptr); child;
         child = element->IterateChildren(child))
        loadXml(child, t);
    return true;
}

bool svgloader::loadXml(TiXmlNode* node, const svgtransform& parent)
{
    TiXmlElement* element = node ? node->ToElement() : nullptr;
    if (!element)
        return false;
    // The element's own transform governs its children too.
    const svgtransform t = parent + svgtransform::parse(S(element->Attribute("transform")));
    const std::string name = S(element->Value());
    if (name == "g") {
        loadGroup(element, t);
    } else if (name == "sodipodi:namedview") {
        loadPageColor(element);
    } else if (name == "rect") {
        place(makeRect(element, t), element, svg_rect, t);
    } else if (name == "path") {
        if (ScreenEntity* arc = makeArc(element, t))
            place(arc, element, svg_arc, t);
        else
            place(makePath(element, t), element, svg_path, t);
    } else if (name == "text") {
        place(makeText(element, t), element, svg_text, t);
    } else if (!holdsNoDrawing(name)) {
        ++unread[name];
    }
    return true;
}

bool svgloader::loadRootXml(TiXmlElement* root, const svgtransform& t)
{
    return loadGroup(root, t);
}

bool svgloader::load(const std::string& path)
{
    TiXmlDocument document(path);
    const XmlLoad load = loadXmlDocument(document, path, XmlStrictness::wellFormed);
    if (!load) {
        tellXmlFailure(load, path, [&](const XmlLoad& failed) { logUnparsed(failed, path); });
        return false;
    }
    TiXmlNode* node = document.FirstChild("svg");
    TiXmlElement* root = node ? node->ToElement() : nullptr;
    if (!root) {
        Logger::log("SVG drawing %s has no <svg> element at its root\n", path.c_str());
        return false;
    }
    double height = 0;
    numberAttribute(root, "height", &height);
    // The drawing's height fills the surface's; x takes the same factor.
    const double scale = (1 / height) * surface_height;
    if (!(height > 0) || !std::isfinite(height) || !std::isfinite(scale)) {
        Logger::log("SVG drawing %s has no positive height\n", path.c_str());
        return false;
    }
    unread.clear();
    loadRootXml(root, svgtransform(cpvzero, scale));
    logUnread(path);
    return true;
}

void svgloader::place(ScreenEntity* entity, TiXmlElement* element, svgtype type,
                      const svgtransform& t)
{
    if (!entity)
        return;
    addChild(entity, element, type, t);
    applyFill(entity, element);
}

// Once a kind, so a drawing full of one unread kind gives one line.
void svgloader::logUnread(const std::string& path) const
{
    for (const auto& [name, count] : unread)
        Logger::log("SVG drawing %s: <%s> is not read (%zu %s)\n", path.c_str(), name.c_str(),
                    count, count == 1 ? "element" : "elements");
}

}  // namespace Zarnock
