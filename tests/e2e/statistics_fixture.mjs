// A fixed statistics answer in the service's format, for the panel's
// end-to-end test and screenshot. Product and store names come from the
// built-in catalogue; every count and time is test data.

const hours = (values) => Array.from({ length: 24 }, (_, h) => values[h] ?? 0);
const product = (model, color, capacity, count) => ({
  model,
  color,
  capacity,
  count,
});

const pro = (color, capacity, count) =>
  product("iPhone 18 Pro", color, capacity, count);

export const statisticsAnswer = {
  total: 47,
  city_count: 4,
  hourly: hours({
    8: 2,
    9: 5,
    10: 11,
    11: 7,
    12: 3,
    14: 4,
    15: 6,
    19: 2,
    20: 5,
    21: 2,
  }),
  hourly_products: hours({}).map(
    (_, h) =>
      ({
        8: [pro("深空黑色", "256GB", 2)],
        9: [pro("深空黑色", "256GB", 3), pro("银色", "512GB", 2)],
        10: [
          pro("深空黑色", "256GB", 6),
          pro("冰川蓝色", "256GB", 3),
          product("iPhone Duo", "星光白色", "256GB", 2),
        ],
        11: [pro("冰川蓝色", "256GB", 4), pro("日落橙色", "1TB", 3)],
        12: [product("iPhone Duo", "星光白色", "256GB", 3)],
        14: [pro("银色", "512GB", 4)],
        15: [
          pro("深空黑色", "256GB", 4),
          product(
            "Apple Watch Ultra 4",
            "钛金属 · 黑色 · GPS + 蜂窝网络",
            "49mm",
            2,
          ),
        ],
        19: [pro("日落橙色", "1TB", 2)],
        20: [pro("深空黑色", "256GB", 3), pro("冰川蓝色", "256GB", 2)],
        21: [product("iPhone Duo", "星光白色", "256GB", 2)],
      })[h] ?? [],
  ),
  products: [
    pro("深空黑色", "256GB", 18),
    pro("冰川蓝色", "256GB", 9),
    product("iPhone Duo", "星光白色", "256GB", 8),
    pro("银色", "512GB", 6),
    pro("日落橙色", "1TB", 5),
    product("Apple Watch Ultra 4", "钛金属 · 黑色 · GPS + 蜂窝网络", "49mm", 1),
  ],
  cities: [
    {
      area: "cn",
      city: "上海",
      stores: 3,
      count: 20,
      last_at: "2026-03-01T13:12:09Z",
      products: [
        {
          ...pro("深空黑色", "256GB", 12),
          stores: ["上海-南京东路", "上海-浦东", "上海-环球港"],
          last_at: "2026-03-01T13:12:09Z",
        },
        {
          ...product("iPhone Duo", "星光白色", "256GB", 8),
          stores: ["上海-南京东路"],
          last_at: "2026-03-01T04:31:40Z",
        },
      ],
    },
    {
      area: "cn",
      city: "北京",
      stores: 2,
      count: 14,
      last_at: "2026-03-01T12:48:02Z",
      products: [
        {
          ...pro("冰川蓝色", "256GB", 9),
          stores: ["北京-三里屯", "北京-王府井"],
          last_at: "2026-03-01T12:48:02Z",
        },
        {
          ...pro("日落橙色", "1TB", 5),
          stores: ["北京-三里屯"],
          last_at: "2026-03-01T03:20:15Z",
        },
      ],
    },
    {
      area: "cn",
      city: "深圳",
      stores: 1,
      count: 7,
      last_at: "2026-03-01T07:05:51Z",
      products: [
        {
          ...pro("银色", "512GB", 6),
          stores: ["深圳-益田假日广场"],
          last_at: "2026-03-01T07:05:51Z",
        },
        {
          ...product(
            "Apple Watch Ultra 4",
            "钛金属 · 黑色 · GPS + 蜂窝网络",
            "49mm",
            1,
          ),
          stores: ["深圳-益田假日广场"],
          last_at: "2026-03-01T06:58:30Z",
        },
      ],
    },
    {
      area: "cn",
      city: "成都",
      stores: 1,
      count: 6,
      last_at: "2026-03-01T11:02:44Z",
      products: [
        {
          ...pro("深空黑色", "256GB", 6),
          stores: ["成都-太古里"],
          last_at: "2026-03-01T11:02:44Z",
        },
      ],
    },
  ],
  latest_at: "2026-03-01T13:12:09Z",
  options: {
    model: ["iPhone 18 Pro", "iPhone Duo", "Apple Watch Ultra 4"],
    area: ["cn", "hk"],
    color: ["深空黑色", "冰川蓝色", "银色", "日落橙色", "星光白色"],
    capacity: ["256GB", "512GB", "1TB", "49mm"],
  },
};
