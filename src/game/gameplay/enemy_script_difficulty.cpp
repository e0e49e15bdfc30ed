// The difficulty profiles: one row per level number (or endless step). A row writes only what it
// names, so an endless comet keeps the pulsing and curves of earlier rows until a later row
// replaces them.
#include "game/gameplay/enemy_script.h"

void EnemyScript::setEnemyMovePath(int movePath) {
  movePathDirection = movePath;
}

// Pulsing stays on once set here, and var is a step per frame: 0.5 to 0.6 by 0.001 takes about 100
// frames.
void EnemyScript::setScaleChangeParms(float max, float min, float var) {
  scaleUpEnemy = true;
  scaleMax = max;
  scaleMin = min;
  scaleVar = var;
}

// A nonzero maxConst is what switches speed changes on in update. maxVal is the braking step taken
// from the upper limit, minVal the gain taken from the lower one.
void EnemyScript::setSpeedChangeParms(float maxConst, float minConst, float maxVal, float minVal) {
  maxSpeedChangeConst = maxConst;
  minSpeedChangeConst = minConst;
  maxSpeedChangeVal = maxVal;
  minSpeedChangeVal = minVal;
  curSpeedChangeVal = rnd().next(0, 2) == 0 ? minVal : -maxVal;
}

void EnemyScript::chDif(int i) {
  // Paths are the MOVE_ constants: 0 random, 1 top, 2 top or left, 3 top, left or right, 4
  // zig-zag, 5 curve, and -1 rolls one at each activation.
  auto base = [this](float speed, int path) {
    enemySpeed = speed;
    movePathDirection = path;
  };
  auto fixedCurve = [this](float d, float s, float v) {
    curveClass = CurveClass(d, s, v);
    curveClass->randCurve = false;
  };
  auto randomCurve = [this] { curveClass = CurveClass(true); };
  switch (i) {
    case 4:
      base(0.5f, 1);
      break;
    case 5:
      base(0.8f, 2);
      break;
    case 6:
      base(1.0f, 2);
      break;
    case 7:
      base(1.5f, 3);
      break;
    case 8:
    case 19:
    case 42:
    case 72:
      base(1.1f, 0);
      break;
    case 9:
      base(1.1f, 4);
      break;
    case 10:
      base(1.1f, 0);
      setScaleChangeParms(0.6f, 0.5f, 0.001f);
      break;
    case 11:
      base(1.3f, 4);
      // A nonzero zigZagMax makes the pause between legs random, here 0.3 to 3 seconds instead of
      // a fixed 0.6, and lets the legs slant.
      zigZagMax = 3;
      break;
    case 12:
      base(1.5f, 4);
      zigZagMax = 2;
      break;
    case 13:
      base(1.6f, 0);
      setScaleChangeParms(0.65f, 0.47f, 0.0015f);
      break;
    case 14:
    case 53:
      base(1.5f, 0);
      setScaleChangeParms(0.7f, 0.43f, 0.002f);
      break;
    case 15:
    case 78:
    case 85:
      base(2.0f, 3);
      break;
    case 16:
    case 31:
      // On a curve the speed is the third curve value, 0.596, not 2.22. Bends last 0.842 seconds
      // for the first and 1.684 for later ones.
      base(2.22f, 5);
      fixedCurve(0.04f, 0.842f, 0.596f);
      break;
    case 17:
    case 40:
      base(1.4f, -1);
      // The roll can land on the curve, and without these settings that path falls back to the
      // random one.
      fixedCurve(0.04f, 1.06f, 0.5f);
      break;
    case 18:
    case 59:
      base(1.6f, 0);
      setScaleChangeParms(0.75f, 0.4f, 0.0025f);
      break;
    case 20:
      base(1.3f, -1);
      fixedCurve(0.04f, 1.06f, 0.5f);
      break;
    case 21:
    case 60:
      base(1.6f, 0);
      setScaleChangeParms(0.8f, 0.37f, 0.003f);
      break;
    case 22:
    case 46:
    case 61:
      base(1.5f, -1);
      randomCurve();
      break;
    case 23:
      base(1.6f, 0);
      setScaleChangeParms(0.85f, 0.33f, 0.0035f);
      // Pulsing takes priority in update, so the speed follows the size: 1 - 2 * 0.0035 gives
      // 0.993 per frame while growing.
      setSpeedChangeParms(2.5f, 0.5f, 0.01f, 0.01f);
      break;
    case 24:
      base(1.5f, 5);
      fixedCurve(0.04f, 0.6f, 1.0f);
      break;
    case 25:
    case 47:
    case 67:
    case 83:
      base(2.0f, 0);
      setSpeedChangeParms(2.5f, 1.8f, 0.01f, 0.01f);
      break;
    case 26:
    case 39:
    case 66:
    case 79:
      base(1.5f, -1);
      randomCurve();
      zigZagMax = 1;
      break;
    case 27:
    case 52:
    case 69:
    case 84:
      base(1.3f, 0);
      // An endless comet passes through these rows too, but only a level hides its comets.
      if (!infLvl) {
        transparentEnemy = true;
        setEyesTransparent();
      }
      break;
    case 28:
    case 37:
      base(1.5f, -1);
      randomCurve();
      zigZagMax = 1.5f;
      setScaleChangeParms(0.85f, 0.3f, 0.004f);
      setSpeedChangeParms(1.8f, 1.2f, 0.015f, 0.015f);
      break;
    case 33:
      base(1.5f, 0);
      setScaleChangeParms(0.7f, 0.43f, 0.005f);
      break;
    case 36:
      base(1.5f, 0);
      setSpeedChangeParms(1.8f, 1.2f, 0.015f, 0.015f);
      break;
    case 50:
      base(2.5f, 1);
      break;
    case 51:
    case 70:
      base(2.0f, 2);
      break;
    case 55:
    case 68:
      base(1.8f, -1);
      randomCurve();
      zigZagMax = 1;
      setScaleChangeParms(0.6f, 0.4f, 0.008f);
      setSpeedChangeParms(2, 1.8f, 0.005f, 0.005f);
      break;
    case 57:
    case 82:
      base(1.5f, 0);
      setScaleChangeParms(1.5f, 0.3f, 0.01f);
      setSpeedChangeParms(1.8f, 1.2f, 0.02f, 0.02f);
      break;
    case 58:
    case 73:
    case 77:
      base(1.0f, -1);
      setSpeedChangeParms(3, 0.2f, 0.03f, 0.03f);
      break;
    case 62:
      base(1.5f, 5);
      randomCurve();
      setScaleChangeParms(1, 0.3f, 0.013f);
      break;
    case 63:
      base(1.4f, 0);
      // Braking multiplies by 0.97 a frame and gaining by 1.05, so the comet recovers faster than
      // it slows.
      setSpeedChangeParms(5, 0.1f, 0.03f, 0.05f);
      break;
    case 64:
    case 71:
      base(1.7f, -1);
      randomCurve();
      setScaleChangeParms(0.6f, 0.4f, 0.005f);
      // These steps of 1 rely on the pulsing above: without it the factor 1 + curSpeedChangeVal
      // would be 0 or 2, a dead stop or a doubling each frame.
      setSpeedChangeParms(1, 1, 1, 1);
      break;
    case 65:
      base(2.0f, 2);
      setSpeedChangeParms(7, 1, 0.1f, 0.07f);
      break;
    case 74:
      base(2.22f, 5);
      fixedCurve(0.03f, 1.2f, 1.0f);
      break;
    case 76:
      base(2.22f, 5);
      fixedCurve(0.05f, 0.5f, 1.5f);
      break;
    case 80:
      base(1.5f, 0);
      // Activation size is 0.5, so the first step to 0.508 passes the limit and turns to
      // shrinking.
      setScaleChangeParms(0.5f, 0.3f, 0.008f);
      break;
    case 81:
      base(1.5f, -1);
      randomCurve();
      zigZagMax = 1.5f;
      setScaleChangeParms(1, 0.1f, 0.02f);
      break;
    // Takes numbers without a row, such as an endless comet's first, 3, and those above 85.
    default:
      base(1.3f, 0);
      break;
  }
}
