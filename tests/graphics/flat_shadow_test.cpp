// Flat shadows: which lights reach an object, where the shadow matrix puts its
// vertices on the ground plane, and the light list the casters register in.
#include <gtest/gtest.h>

#include "graphics/flat_shadow.h"
#include "platform/d3dx_math.h"

namespace {

D3DXVECTOR3 project(const D3DXMATRIX& m, D3DXVECTOR3 p)
{
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &p, &m);
    return out;
}

D3DXPLANE ground(float h)
{
    D3DXPLANE plane;
    const D3DXVECTOR3 point(0, h, 0), up(0, 1, 0);
    D3DXPlaneFromPointNormal(&plane, &point, &up);
    return plane;
}

struct LIGHT_LIST_TEST : ::testing::Test {
    void TearDown() override { shadows->clear_lights(); }
    FLAT_SHADOW_MANAGER* shadows = FLAT_SHADOW_MANAGER::get_instance();
};

}  // namespace

TEST(FlatShadow, ALightReachesUpToItsRadiusInclusive)
{
    FLAT_SHADOW_MANAGER::LIGHT_INFO light;
    light.position = D3DXVECTOR3(1, 2, 3);
    const D3DXVECTOR3 at_radius(21, 2, 3), beyond(21.001f, 2, 3);
    EXPECT_TRUE(light.reaches(&at_radius));
    EXPECT_FALSE(light.reaches(&beyond));
}

TEST(FlatShadow, APointLightProjectsFromItselfAndAParallelOneKeepsTheSize)
{
    FLAT_SHADOW_MANAGER::LIGHT_INFO light;
    light.position = D3DXVECTOR3(0, 10, 0);
    const D3DXPLANE plane = ground(0.0f);
    D3DXMATRIX world;
    D3DXMatrixIdentity(&world);
    D3DXMATRIX m;

    light.parallel = FALSE;
    light.get_shadow_matrix(&m, &plane, &world);
    D3DXVECTOR3 p = project(m, D3DXVECTOR3(1, 5, 0));
    EXPECT_NEAR(p.x, 2.0f, 1e-4f);  // half way down: twice as far out
    EXPECT_NEAR(p.y, 0.0f, 1e-4f);

    // Parallel: straight down along the line from the object (at the origin)
    // through the light, so the vertex keeps its offset.
    light.parallel = TRUE;
    light.get_shadow_matrix(&m, &plane, &world);
    p = project(m, D3DXVECTOR3(1, 5, 0));
    EXPECT_NEAR(p.x, 1.0f, 1e-3f);
    EXPECT_NEAR(p.y, 0.0f, 1e-3f);
}

TEST(FlatShadow, EveryVertexLandsOnTheGroundPlaneWhereverTheObjectStands)
{
    FLAT_SHADOW_MANAGER::LIGHT_INFO light;
    light.position = D3DXVECTOR3(3, 20, -2);
    light.parallel = FALSE;
    const D3DXPLANE plane = ground(-1.5f);
    D3DXMATRIX world;
    D3DXMatrixTranslation(&world, 4, 2, 6);
    D3DXMATRIX m;
    light.get_shadow_matrix(&m, &plane, &world);
    for (D3DXVECTOR3 v : {D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 1, 1), D3DXVECTOR3(-1, 3, 0.5f)}) {
        EXPECT_NEAR(project(m, v).y, -1.5f, 1e-3f);
    }
}

TEST_F(LIGHT_LIST_TEST, LightsAreListedOnceInTheirOrderAndClearedWithTheLevel)
{
    FLAT_SHADOW_MANAGER::LIGHT_INFO a, b;
    EXPECT_FALSE(shadows->add_light(nullptr));
    EXPECT_FALSE(shadows->remove_light(nullptr));
    EXPECT_TRUE(shadows->add_light(&a));
    EXPECT_FALSE(shadows->add_light(&a));
    EXPECT_TRUE(shadows->add_light(&b));
    EXPECT_EQ(shadows->get_lights()->get_first(), &a);
    EXPECT_EQ(shadows->get_lights()->get_next(&a), &b);
    EXPECT_TRUE(shadows->remove_light(&a));
    EXPECT_FALSE(shadows->remove_light(&a));
    EXPECT_TRUE(shadows->add_light(&a));
    EXPECT_EQ(shadows->get_lights()->get_count(), 2);
    EXPECT_EQ(shadows->get_lights()->get_first(), &b);

    shadows->clear_lights();
    EXPECT_EQ(shadows->get_lights()->get_first(), nullptr);
    EXPECT_EQ(shadows->get_lights()->get_count(), 0);
    EXPECT_TRUE(shadows->add_light(&b));  // a cleared light can come back
    EXPECT_EQ(shadows->get_lights()->get_count(), 1);
    shadows->clear_lights();  // before the lights on this stack go
}
