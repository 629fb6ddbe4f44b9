-- The typical person of each age band and sex, for the peer value printed beside the coronary,
-- stroke and diabetes indices ("同龄人正常指数").
--
-- The formula of each index is (1 + the person's terms) x the age band's base value. Printing the
-- base alone as the peer value compared the person with somebody who has no risk factor at all,
-- not even an occupation: every office worker started at 2.8 times the "normal" diabetes index.
-- The peer value is now the index of the typical person of the band under the same formula: the
-- base times (1 + the terms of the typical values below). Blood pressure, cholesterol,
-- triglycerides and body mass index take the band's typical value; smoking, occupation, heavy
-- drinking and family history enter with the share of the band that has them (the formula adds
-- their terms, so the share times the term is the band's average). A known disease is not part
-- of the typical person: the report speaks of it on its own.
--
-- One row per age band (nianl = inclusive upper bound, the bounds of the age-band tables) and
-- sex. Values are rounded, after national surveys of the Chinese adult population:
--   shousy, shuzy  mean systolic / diastolic pressure, mmHg: China Hypertension Survey
--                  2012-2015 (Wang Z et al., Circulation 2018;137:2344), by sex and age group.
--   zongdgc        mean total cholesterol, mmol/L, and
--   ganysz         median triglycerides, mmol/L: China Chronic Disease and Risk Factor
--                  Surveillance 2013-2018 (中国居民营养与慢性病状况报告（2020年）).
--   tizzs          mean body mass index: the same surveillance 2018 (Wang L et al., Lancet
--                  2021;398:53, national mean 24.4; men peak at about 25 in their forties, women
--                  in their fifties and sixties).
--   xiyl           share of current smokers: 2018 China Adult Tobacco Survey (中国成人烟草调查:
--                  men 50.5 %, women 2.1 %, highest at 25-64 years).
--   dxyl           share of the band smoking more than 20 cigarettes a day: about one current
--                  smoker in eight (the same survey: daily smokers smoke 16 a day on average).
--   tllz           share of manual occupations (体力劳动, 工人, 农民): the 2020 census
--                  (第七次全国人口普查) employed persons by occupation: farming and production
--                  workers about half of the employed, fewer among the young (students) and the
--                  old (retired).
--   yjl            share drinking more than 60 ml a day: harmful drinking in 中国居民营养与慢性病
--                  状况报告（2015年）, nearly all men.
--   jzs_tnb        share with a parent or sibling with diabetes, and
--   jzs_nzz        share with a parent or sibling who had a stroke: about one adult in ten in
--                  the national diabetes surveys (2010, 2017) and the China Kadoorie Biobank.
-- Shipped data the program never changes: replaced as a whole.
drop table if exists qavo_tlr_dxz;
create table qavo_tlr_dxz (
    nianl    integer not null,
    xingb    varchar(2) not null,
    shousy   float,
    shuzy    float,
    zongdgc  float,
    ganysz   float,
    tizzs    float,
    xiyl     float,
    dxyl     float,
    tllz     float,
    yjl      float,
    jzs_tnb  float,
    jzs_nzz  float
);

insert into qavo_tlr_dxz values (24, '男', 121, 73, 4.1, 1.0, 22.5, 0.35, 0.04, 0.25, 0.03, 0.10, 0.10);
insert into qavo_tlr_dxz values (29, '男', 122, 76, 4.4, 1.2, 23.8, 0.50, 0.06, 0.40, 0.05, 0.10, 0.10);
insert into qavo_tlr_dxz values (34, '男', 123, 78, 4.6, 1.4, 24.5, 0.55, 0.07, 0.40, 0.07, 0.10, 0.10);
insert into qavo_tlr_dxz values (39, '男', 124, 80, 4.7, 1.5, 24.9, 0.56, 0.07, 0.45, 0.08, 0.10, 0.10);
insert into qavo_tlr_dxz values (44, '男', 126, 81, 4.8, 1.6, 25.0, 0.58, 0.07, 0.50, 0.10, 0.10, 0.10);
insert into qavo_tlr_dxz values (49, '男', 128, 82, 4.9, 1.6, 25.0, 0.58, 0.07, 0.55, 0.11, 0.10, 0.10);
insert into qavo_tlr_dxz values (54, '男', 131, 83, 4.9, 1.5, 24.9, 0.57, 0.07, 0.55, 0.11, 0.10, 0.10);
insert into qavo_tlr_dxz values (59, '男', 134, 83, 4.9, 1.5, 24.7, 0.55, 0.07, 0.55, 0.10, 0.10, 0.10);
insert into qavo_tlr_dxz values (64, '男', 137, 82, 4.8, 1.4, 24.4, 0.50, 0.06, 0.45, 0.09, 0.10, 0.10);
insert into qavo_tlr_dxz values (69, '男', 139, 81, 4.8, 1.4, 24.1, 0.45, 0.06, 0.40, 0.07, 0.10, 0.10);
insert into qavo_tlr_dxz values (74, '男', 141, 80, 4.7, 1.3, 23.7, 0.38, 0.05, 0.35, 0.05, 0.10, 0.10);
insert into qavo_tlr_dxz values (79, '男', 143, 78, 4.7, 1.3, 23.3, 0.32, 0.04, 0.30, 0.04, 0.10, 0.10);
insert into qavo_tlr_dxz values (84, '男', 144, 76, 4.6, 1.2, 22.8, 0.25, 0.03, 0.25, 0.03, 0.10, 0.10);
insert into qavo_tlr_dxz values (89, '男', 145, 75, 4.6, 1.2, 22.5, 0.20, 0.02, 0.20, 0.02, 0.10, 0.10);
insert into qavo_tlr_dxz values (100, '男', 145, 74, 4.5, 1.2, 22.2, 0.15, 0.02, 0.15, 0.01, 0.10, 0.10);
insert into qavo_tlr_dxz values (24, '女', 110, 70, 4.1, 0.9, 21.2, 0.01, 0.00, 0.20, 0.00, 0.10, 0.10);
insert into qavo_tlr_dxz values (29, '女', 111, 71, 4.2, 0.9, 21.9, 0.01, 0.00, 0.35, 0.00, 0.10, 0.10);
insert into qavo_tlr_dxz values (34, '女', 113, 72, 4.3, 1.0, 22.6, 0.01, 0.00, 0.35, 0.00, 0.10, 0.10);
insert into qavo_tlr_dxz values (39, '女', 115, 74, 4.5, 1.0, 23.3, 0.01, 0.00, 0.40, 0.00, 0.10, 0.10);
insert into qavo_tlr_dxz values (44, '女', 118, 75, 4.6, 1.1, 23.8, 0.02, 0.00, 0.45, 0.01, 0.10, 0.10);
insert into qavo_tlr_dxz values (49, '女', 122, 77, 4.8, 1.2, 24.1, 0.02, 0.00, 0.50, 0.01, 0.10, 0.10);
insert into qavo_tlr_dxz values (54, '女', 127, 78, 5.1, 1.3, 24.4, 0.02, 0.00, 0.50, 0.01, 0.10, 0.10);
insert into qavo_tlr_dxz values (59, '女', 131, 79, 5.3, 1.4, 24.5, 0.02, 0.00, 0.50, 0.01, 0.10, 0.10);
insert into qavo_tlr_dxz values (64, '女', 135, 79, 5.3, 1.5, 24.5, 0.03, 0.00, 0.45, 0.01, 0.10, 0.10);
insert into qavo_tlr_dxz values (69, '女', 138, 78, 5.2, 1.5, 24.3, 0.03, 0.00, 0.40, 0.01, 0.10, 0.10);
insert into qavo_tlr_dxz values (74, '女', 141, 77, 5.2, 1.4, 24.0, 0.04, 0.00, 0.35, 0.00, 0.10, 0.10);
insert into qavo_tlr_dxz values (79, '女', 144, 76, 5.1, 1.4, 23.6, 0.04, 0.00, 0.30, 0.00, 0.10, 0.10);
insert into qavo_tlr_dxz values (84, '女', 145, 75, 5.0, 1.3, 23.0, 0.04, 0.00, 0.25, 0.00, 0.10, 0.10);
insert into qavo_tlr_dxz values (89, '女', 146, 74, 5.0, 1.3, 22.6, 0.03, 0.00, 0.20, 0.00, 0.10, 0.10);
insert into qavo_tlr_dxz values (100, '女', 146, 73, 4.9, 1.3, 22.2, 0.03, 0.00, 0.15, 0.00, 0.10, 0.10);
