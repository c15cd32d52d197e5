// Bones and skeletons: matrices composed up the parent chain, the debug box
// drawn through the recording renderer, name labels, and skeleton files made
// byte by byte in the tests, malformed ones included. No GL.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "LittleEndianBytes.h"
#include "SceneTestRig.h"
#include "TestFonts.h"
#include "ZarnBone.h"
#include "ZarnFontManager.h"
#include "ZarnLabel.h"
#include "ZarnMathTesting.h"
#include "ZarnQuaternion.h"
#include "ZarnSceneLabel.h"
#include "ZarnSceneLine.h"
#include "ZarnSkeleton.h"

using namespace Zarnock;

namespace {

// Takes (1, 0, 0) to (0, 1, 0) for row vectors.
Matrix4 quarterTurnAboutZ()
{
    // Only the upper-left 2x2 block is overwritten: row 0 becomes (0, 1) and row 1 becomes (-1,
    // 0). A row vector (1, 0, 0) therefore picks out row 0 and lands on (0, 1, 0).
    Matrix4 m;
    m[0][0] = 0;
    m[0][1] = 1;
    m[1][0] = -1;
    m[1][1] = 0;
    return m;
}

void expectMatrixNear(const Matrix4& actual, const Matrix4& expected)
{
    // Compares all 16 entries of the flat ml array with an absolute tolerance of 1e-6, and names
    // the index of any entry that is out.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual.ml[i], expected.ml[i], 1e-6) << "element " << i;
}

SceneEntity* displayEntityOf(Skeleton& skeleton)
{
    // The tests expect the skeleton's display entity at child index 0. If that child is not a
    // SceneEntity, the cast gives null, so callers assert on the result before using it.
    return dynamic_cast<SceneEntity*>(skeleton.getChildAtIndex(0));
}

template <typename T>
int childrenOfType(const Entity& entity)
{
    int count = 0;
    // Counts only children whose dynamic type is T. The bool from the comparison adds 0 or 1.
    for (unsigned int i = 0; i < entity.getNumChildren(); ++i)
        count += dynamic_cast<T*>(entity.getChildAtIndex(i)) != nullptr;
    return count;
}

std::string parentNameOf(const Bone* bone)
{
    // A root bone is reported as "-", which is the marker the parent-index case table expects.
    return bone->getParentBone() ? bone->getParentBone()->getName().getSTLString() : "-";
}

}  // namespace

// The SceneTestRig fixture supplies the recording renderer and the services used below.
class BoneTest : public SceneTestRig {};

TEST_F(BoneTest, RootBoneMatricesAreItsOwn)
{
    Bone root("root");
    root.setBoneMatrix(translation(1, 2, 3));
    root.setRestMatrix(translation(4, 5, 6));
    // A bone with no parent gets no composition. Its final and bone matrices equal what was set,
    // its full rest matrix is its own rest matrix, and its parent rest matrix is the default
    // Matrix4.
    expectMatrixNear(root.getFinalMatrix(), translation(1, 2, 3));
    expectMatrixNear(root.getBoneMatrix(), translation(1, 2, 3));
    expectMatrixNear(root.getFullRestMatrix(), translation(4, 5, 6));
    expectMatrixNear(root.getParentRestMatrix(), Matrix4());
    EXPECT_EQ(root.parentBoneId, -1);
    // Bones start with parentBoneId at -1 and with depth testing off.
    EXPECT_FALSE(root.depthTest);
}

TEST_F(BoneTest, ChildTransformComesBeforeTheParents)
{
    Bone parent("parent");
    Bone child("child");
    child.setParentBone(&parent);
    parent.setBoneMatrix(translation(1, 0, 0));
    child.setBoneMatrix(quarterTurnAboutZ());

    // Worked example: the child's quarter turn takes (1, 0, 0) to (0, 1, 0), then the parent's
    // translation adds (1, 0, 0) to give (1, 1, 0). The final matrix is therefore child * parent
    // for row vectors.
    const Vector3 moved = child.getFinalMatrix() * Vector3(1, 0, 0);
    EXPECT_NEAR(moved.x, 1, 1e-12);
    EXPECT_NEAR(moved.y, 1, 1e-12);
    EXPECT_NEAR(moved.z, 0, 1e-12);
    // getBoneMatrix returns the composed matrix, the same as getFinalMatrix.
    expectMatrixNear(child.getBoneMatrix(), child.getFinalMatrix());
    // The field itself stays the bone's local part.
    expectMatrixNear(child.boneMatrix, quarterTurnAboutZ());
}

TEST_F(BoneTest, RestAndBaseMatricesComposeAlongTheChain)
{
    Bone root("root");
    Bone middle("middle");
    Bone tip("tip");
    middle.setParentBone(&root);
    tip.setParentBone(&middle);
    root.setRestMatrix(translation(1, 0, 0));
    middle.setRestMatrix(quarterTurnAboutZ());
    tip.setRestMatrix(translation(0, 0, 2));
    root.setBaseMatrix(translation(0, 3, 0));
    middle.setBaseMatrix(translation(0, 4, 0));

    // The parent rest matrix is the product of the ancestors' rest matrices, child-side first. The
    // middle bone's parent rest is just root's, and the tip's is middle * root.
    expectMatrixNear(middle.getParentRestMatrix(), root.restMatrix);
    expectMatrixNear(tip.getParentRestMatrix(), quarterTurnAboutZ() * translation(1, 0, 0));
    expectMatrixNear(tip.getFullRestMatrix(),
                     translation(0, 0, 2) * quarterTurnAboutZ() * translation(1, 0, 0));
    // The base matrices compose the same way. The tip's own base is not set, so its full base is
    // the translations (0, 3, 0) + (0, 4, 0) = (0, 7, 0).
    expectMatrixNear(tip.getFullBaseMatrix(), translation(0, 7, 0));
}

TEST_F(BoneTest, ChildBoneIndexPastTheEndGivesTheLastChild)
{
    Bone parent("parent");
    // A bone with no child bones answers null for any index.
    EXPECT_EQ(parent.getChildBone(0), nullptr) << "no children";
    Bone first("first");
    Bone second("second");
    parent.addChildBone(&first);
    parent.addChildBone(&second);
    EXPECT_EQ(parent.getNumChildBones(), 2u);
    EXPECT_EQ(parent.getChildBone(0), &first);
    // An index past the end is clamped to the last child bone rather than giving null.
    EXPECT_EQ(parent.getChildBone(5), &second);
    // addChildBone only records the child. It does not set the child's parent bone, and it does
    // not add an entity child.
    EXPECT_EQ(first.getParentBone(), nullptr) << "links are one-way";
    EXPECT_EQ(parent.getNumChildren(), 0u) << "child bones are not child entities";
}

TEST_F(BoneTest, RenderDrawsTheDebugBoxUntextured)
{
    Bone bone("bone");
    bone.setRenderer(&renderer);
    renderer.clearCalls();
    bone.Render();
    // Finds the call that clears the texture. It must come before the first vertex array is
    // pushed, so the box draws untextured.
    const int untextured = indexOfCall(renderer, callWith("setTexture", nullptr));
    ASSERT_GE(untextured, 0);
    EXPECT_EQ(renderer.callsNamed("pushRenderDataArray"),
              (std::vector<std::string>{"pushRenderDataArray(0)", "pushRenderDataArray(3)",
                                        "pushRenderDataArray(2)"}));
    EXPECT_LT(untextured, renderer.indexOf("pushRenderDataArray"));
    ASSERT_FALSE(renderer.drawnVertexCounts.empty());
    // 24 vertices come from six faces of four vertices each.
    EXPECT_EQ(renderer.drawnVertexCounts.back(), 24) << "six quads";
    EXPECT_EQ(renderer.callsNamed("drawArrays").back(), "drawArrays(0)");
}

TEST_F(BoneTest, EachBoneLabelCallAddsABillboardLabel)
{
    // The test is skipped rather than failed when the test font file is unavailable.
    if (const std::string missing = TestFonts::missingFont({TestFonts::kSans}); !missing.empty())
        GTEST_SKIP() << missing;
    services->getFontManager()->registerFont("sans", TestFonts::kSans);
    Bone bone("elbow");
    bone.enableBoneLabel("sans", 12.7, 0.5, Color(1, 0, 0, 1));
    // A second call is not deduplicated. Each call adds another label.
    bone.enableBoneLabel("sans", 12.7, 0.5, Color(1, 0, 0, 1));
    ASSERT_EQ(childrenOfType<SceneLabel>(bone), 2);
    auto* label = dynamic_cast<SceneLabel*>(bone.getChildAtIndex(1));
    EXPECT_EQ(label->getLabel()->getText(), String("elbow"));
    EXPECT_TRUE(label->billboardMode);
    EXPECT_FALSE(label->depthTest);
    EXPECT_EQ(label->color.g, 0);
    EXPECT_EQ(label->labelScale, 0.5);
}

class SkeletonTest : public SceneTestRig {};

TEST_F(SkeletonTest, RootAndChildBecomeAHierarchyWithOneLine)
{
    // The file starts with a u32 bone count, followed by one record per bone. Here "arm" names
    // bone 0 as its parent.
    const std::string path =
        SkeletonBytes().u32(2).bone("root", -1, Vector3(0, 1, 0)).bone("arm", 0).save("arm.skel");
    Skeleton skeleton(path);
    ASSERT_EQ(skeleton.getNumBones(), 2);
    Bone* root = skeleton.getBone(0);
    Bone* arm = skeleton.getBone(1);
    EXPECT_EQ(root->getName(), String("root"));
    EXPECT_EQ(skeleton.getBoneByName("arm"), arm);
    EXPECT_EQ(skeleton.getBoneByName("leg"), nullptr);
    EXPECT_EQ(arm->parentBoneId, 0);
    EXPECT_EQ(arm->getParentBone(), root);
    EXPECT_EQ(root->getChildBone(0), arm);
    // A parent link in the file also makes the child bone an entity child of its parent. Root
    // bones hang under the display entity.
    EXPECT_EQ(arm->getParentEntity(), root) << "the child bone is also a child entity";

    SceneEntity* display = displayEntityOf(skeleton);
    ASSERT_NE(display, nullptr);
    // The display entity starts hidden.
    EXPECT_FALSE(display->visible);
    EXPECT_EQ(root->getParentEntity(), display);
    // One parent-child link yields exactly one line in the display entity.
    EXPECT_EQ(childrenOfType<SceneLine>(*display), 1);
    auto* line = dynamic_cast<SceneLine*>(display->getChildAtIndex(1));
    ASSERT_NE(line, nullptr);
    EXPECT_FALSE(line->depthTest);
}

TEST_F(SkeletonTest, PoseGivesBaseAndBoneMatricesAndRestGivesTheRestMatrix)
{
    // The first vector sets both the base and bone matrices' translation, and the second sets the
    // rest matrix's translation.
    const std::string path = SkeletonBytes()
                                 .u32(1)
                                 .bone("root", -1, Vector3(1, 2, 3), Vector3(4, 5, 6))
                                 .save("pose.skel");
    Skeleton skeleton(path);
    ASSERT_EQ(skeleton.getNumBones(), 1);
    Bone* bone = skeleton.getBone(0);
    expectMatrixNear(bone->baseMatrix, translation(1, 2, 3));
    expectMatrixNear(bone->boneMatrix, translation(1, 2, 3));
    expectMatrixNear(bone->restMatrix, translation(4, 5, 6));
    EXPECT_EQ(bone->getPosition().y, 2);
}

TEST_F(SkeletonTest, RotationsAreReadWFirst)
{
    // Quarter turns about z and x, exact in single precision up to rounding.
    const Quaternion turn(0.70710677f, 0, 0, 0.70710677f);
    const Quaternion restTurn(0.70710677f, 0.70710677f, 0, 0);
    SkeletonBytes bytes;
    // A record spelled out field by field: the name, has-parent flag 0 (so no index follows), then
    // the pose positions and rotations.
    bytes.u32(1).name("root").i32(0).pose(Vector3(), Vector3(0, 0, 2), turn, restTurn);
    Skeleton skeleton(bytes.save("turns.skel"));
    ASSERT_EQ(skeleton.getNumBones(), 1);
    const Bone* bone = skeleton.getBone(0);
    const Vector3 turned = bone->baseMatrix * Vector3(1, 0, 0);
    const Vector3 expected = turn.createMatrix() * Vector3(1, 0, 0);
    EXPECT_NEAR(turned.x, expected.x, 1e-6);
    EXPECT_NEAR(turned.y, expected.y, 1e-6);
    // The absolute value accepts either direction of turn. A turn about z must carry x onto ±y.
    EXPECT_NEAR(std::abs(turned.y), 1, 1e-6) << "a turn about z";
    Matrix4 rest = restTurn.createMatrix();
    rest.setPosition(0, 0, 2);
    expectMatrixNear(bone->restMatrix, rest);
    // The rest rotation is checked in its own right. For a turn about x, entry [1][2] is ±1.
    EXPECT_NEAR(std::abs(bone->restMatrix[1][2]), 1, 1e-6) << "a turn about x";
}

TEST_F(SkeletonTest, HasParentFlagOtherThanOneReadsNoParentIndex)
{
    SkeletonBytes bytes;
    bytes.u32(2).bone("root", -1);
    // The flag 2 is followed directly by the position.
    bytes.name("loose").i32(2).pose(Vector3(7, 8, 9));
    Skeleton skeleton(bytes.save("flag2.skel"));
    ASSERT_EQ(skeleton.getNumBones(), 2);
    // Any flag other than 1 means no index is read, so the bone becomes a root.
    EXPECT_EQ(skeleton.getBone(1)->parentBoneId, -1);
    EXPECT_EQ(skeleton.getBone(1)->getParentBone(), nullptr);
    EXPECT_EQ(skeleton.getBone(1)->getPosition().x, 7);
    EXPECT_EQ(skeleton.getBone(1)->getPosition().z, 9);
}

TEST_F(SkeletonTest, GetBoneAnswersNullOutsideTheList)
{
    Skeleton skeleton(SkeletonBytes().u32(1).bone("only", -1).save("one.skel"));
    EXPECT_NE(skeleton.getBone(0), nullptr);
    // Indexes at or past the count, and negative ones, give null instead of reading outside the
    // list.
    EXPECT_EQ(skeleton.getBone(1), nullptr);
    EXPECT_EQ(skeleton.getBone(-1), nullptr);
}

// Out-of-range and negative indexes leave the bone a root. In each loop case, bone 0 loses its
// link and the later bones keep theirs. A parent listed after its child is still linked.
TEST_F(SkeletonTest, ParentIndexesThatNameNoBoneOrCloseALoopMakeRoots)
{
    struct Case {
        const char* name;
        std::vector<int> parents;
        std::vector<std::string> expected;  // parent name per bone, "-" for a root
    } cases[] = {
        {"index past the bones", {-1, 5}, {"-", "-"}},
        {"negative index", {-1, -7}, {"-", "-"}},
        {"index -1 behind the flag", {-1, -1}, {"-", "-"}},
        {"own index", {0, 0}, {"-", "b0"}},
        {"two bones naming each other", {1, 0}, {"-", "b0"}},
        {"loop of three", {2, 0, 1}, {"-", "b0", "b1"}},
        {"parent after its child", {1, -1}, {"b1", "-"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SkeletonBytes bytes;
        // The bone count is written as a u32, matching the file header.
        bytes.u32(static_cast<uint32_t>(c.parents.size()));
        for (size_t i = 0; i < c.parents.size(); ++i) {
            // Every index reaches the file behind the flag 1, -1 too.
            bytes.name("b" + std::to_string(i)).i32(1).i32(c.parents[i]).pose();
        }
        Skeleton skeleton(bytes.save("parents.skel"));
        ASSERT_EQ(skeleton.getNumBones(), static_cast<int>(c.parents.size()));
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(parentNameOf(skeleton.getBone(static_cast<int>(i))), c.expected[i])
                << "bone " << i;
    }
}

TEST_F(SkeletonTest, MalformedFilesAddNoBonesAndAreLogged)
{
    // wholeBone is one complete record, reused to build the truncated files below.
    const std::string wholeBone = SkeletonBytes().bone("b", -1).bytes;
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty file", ""},
        {"count larger than the file", SkeletonBytes().u32(0xFFFFFFFFu).bytes + wholeBone},
        {"name longer than the file", SkeletonBytes().u32(1).u32(1u << 30).bytes + "abc"},
        {"record cut short",
         SkeletonBytes().u32(2).bytes + wholeBone + wholeBone.substr(0, wholeBone.size() - 3)},
        {"parent index missing", SkeletonBytes().u32(1).name("b").i32(1).bytes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SkeletonBytes file;
        file.bytes = c.bytes;
        testing::internal::CaptureStderr();
        // The file is loaded while stderr is captured, so the error message can be checked.
        Skeleton skeleton(file.save("bad.skel"));
        const std::string log = testing::internal::GetCapturedStderr();
        // Loading is all or nothing. In the cut-short case, the first record is whole, yet no
        // bones are kept.
        EXPECT_EQ(skeleton.getNumBones(), 0);
        EXPECT_NE(log.find("Error reading skeleton file"), std::string::npos) << log;
    }
}

TEST_F(SkeletonTest, MissingFileLeavesAnEmptySkeletonQuietly)
{
    testing::internal::CaptureStderr();
    // A missing file is treated differently from a malformed one: nothing is logged and no bones
    // are added.
    Skeleton skeleton(::testing::TempDir() + "no-such.skel");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(skeleton.getNumBones(), 0);
    // No display entity is created when the file could not be opened.
    EXPECT_EQ(skeleton.getNumChildren(), 0u);
    // This is called with no display entity present. The test only needs it to return without
    // failing.
    skeleton.bonesVisible(true);
}

TEST_F(SkeletonTest, LongNameKeepsItsFirst1023BytesAndTheFileStaysAligned)
{
    // The 1500-byte name is longer than the 1023 bytes kept. The rest must still be skipped so the
    // next record starts in the right place.
    const std::string longName(1500, 'n');
    const std::string path = SkeletonBytes()
                                 .u32(2)
                                 .bone(longName, -1)
                                 .bone("after", 0, Vector3(3, 0, 0))
                                 .save("long.skel");
    Skeleton skeleton(path);
    ASSERT_EQ(skeleton.getNumBones(), 2);
    EXPECT_EQ(skeleton.getBone(0)->getName(), String(longName.substr(0, 1023)));
    EXPECT_EQ(skeleton.getBone(1)->getName(), String("after"));
    // The second bone's position reads correctly only if the reader stayed aligned after
    // truncating the long name.
    EXPECT_EQ(skeleton.getBone(1)->getPosition().x, 3);
}

// Each channel is the C library's whole draw modulo 32767, which differs from
// the engine's 15-bit draw whenever the draw is above 32767.
TEST_F(SkeletonTest, DisplayLineColourTakesBlueGreenRedFromThreeDraws)
{
    const std::string path = SkeletonBytes().u32(2).bone("root", -1).bone("arm", 0).save("c.skel");
    // Seeds, takes three draws to predict the colour, then reseeds with the same value so the
    // skeleton's loading sees the same draws.
    std::srand(1234);
    const int draws[3] = {std::rand(), std::rand(), std::rand()};
    // This guard fails if the C library's draws never exceed 15 bits, in which case the two
    // formulas could not be told apart.
    ASSERT_TRUE(draws[0] > 0x7FFF && draws[1] > 0x7FFF && draws[2] > 0x7FFF)
        << "the seed must give draws past 15 bits";
    // The first draw goes to blue, the second to green and the third to red.
    const Number blue = (draws[0] % 32767) / 32767.0;
    const Number green = (draws[1] % 32767) / 32767.0;
    const Number red = (draws[2] % 32767) / 32767.0;
    std::srand(1234);
    Skeleton skeleton(path);
    auto* line = dynamic_cast<SceneLine*>(displayEntityOf(skeleton)->getChildAtIndex(1));
    ASSERT_NE(line, nullptr);
    // Exact equality holds because the expected values use the same arithmetic.
    EXPECT_EQ(line->color.r, red);
    EXPECT_EQ(line->color.g, green);
    EXPECT_EQ(line->color.b, blue);
    EXPECT_EQ(line->color.a, 1);
}

TEST_F(SkeletonTest, BonesVisibleShowsTheDisplayEntity)
{
    Skeleton skeleton(SkeletonBytes().u32(1).bone("root", -1).save("v.skel"));
    skeleton.bonesVisible(true);
    // bonesVisible toggles only the display entity's visibility, in both directions.
    EXPECT_TRUE(displayEntityOf(skeleton)->visible);
    skeleton.bonesVisible(false);
    EXPECT_FALSE(displayEntityOf(skeleton)->visible);
}

TEST_F(SkeletonTest, SecondFileAppendsBonesWithParentsCountedInThatFile)
{
    Skeleton skeleton(SkeletonBytes().u32(1).bone("first", -1).save("a.skel"));
    // In the second file, parent index 0 refers to that file's own first bone, "root2", not to
    // "first".
    skeleton.loadSkeleton(SkeletonBytes().u32(2).bone("root2", -1).bone("arm2", 0).save("b.skel"));
    ASSERT_EQ(skeleton.getNumBones(), 3);
    EXPECT_EQ(parentNameOf(skeleton.getBone(2)), "root2");
    // Loading a second file does not add a second display entity.
    EXPECT_EQ(skeleton.getNumChildren(), 1u) << "one display entity";
}

TEST_F(SkeletonTest, BoneLabelsGoOnEveryBoneAndOneOnTheSkeleton)
{
    if (const std::string missing = TestFonts::missingFont({TestFonts::kSans}); !missing.empty())
        GTEST_SKIP() << missing;
    services->getFontManager()->registerFont("sans", TestFonts::kSans);
    Skeleton skeleton(SkeletonBytes().u32(2).bone("root", -1).bone("arm", 0).save("l.skel"));
    // One label is added to each bone and one to the skeleton itself.
    skeleton.enableBoneLabels("sans", 10, 1, Color(0, 1, 0, 1));
    EXPECT_EQ(childrenOfType<SceneLabel>(*skeleton.getBone(0)), 1);
    EXPECT_EQ(childrenOfType<SceneLabel>(*skeleton.getBone(1)), 1);
    ASSERT_EQ(childrenOfType<SceneLabel>(skeleton), 1);
    auto* label = dynamic_cast<SceneLabel*>(skeleton.getChildAtIndex(1));
    EXPECT_EQ(label->getLabel()->getText(), String("Skeleton"));
    EXPECT_TRUE(label->billboardMode);
    // The skeleton's own label shows the text "Skeleton", is billboarded, and does not write
    // depth.
    EXPECT_FALSE(label->depthWrite);
}
